// The objectives of a multi-objective model as a hierarchy: levels by
// decreasing priority, the objectives of one priority blended by weight.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::solve {

struct Level {
  int priority;
  std::vector<int> objectives;  // objective numbers, ascending
};

std::vector<Level> objective_levels(const ModelData& d);

// The weighted sum of a level's linear objectives: one coefficient per
// variable, and the constant.
void blended_objective(const ModelData& d, const Level& level, std::vector<double>& cost, double& offset);

// The value at x of a level's blend: the weighted sum of its objectives
// (objective 0 with its quadratic and piecewise-linear terms), constants included.
double level_value(const ModelData& d, const Level& level, const double* x);

// The degradation a level allows for its blend, reached at x: each objective
// may lose its absolute tolerance, or its relative tolerance times its own
// value at x, which the blend sees times the objective's weight; the largest.
double level_tolerance(const ModelData& d, const Level& level, const double* x);

// The order in which the hierarchy ranks `points`: each is the one it would
// choose among itself and those after it. The best value of the first level
// among them stands, give or take that level's tolerance (reached at the
// first point of that value); of the points within it, the second level's
// best stands, and so on; the last level's best is chosen, the earlier of
// equals first.
std::vector<size_t> hierarchy_order(const ModelData& d, const std::vector<Level>& levels,
                                    const std::vector<const double*>& points);

}  // namespace pelmora::solve
