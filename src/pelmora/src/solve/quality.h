// Solution quality figures (largest and summed violations, where they occur)
// computed on the user's model from X, and from Pi and RC when there are duals.
// The model is judged as the user stated it, so the scaled figures equal the
// unscaled ones.
#pragma once

#include <vector>

#include "model/solution.h"
#include "model/store.h"

namespace pelmora::solve {

// `pi` and `rc` are null for a solution without duals (MIP). `gradient` is
// the gradient c + Qx of objective 0's linear and quadratic terms at x where
// the caller has it (objective_value), else empty.
void add_quality(Solution& s, const ModelData& d, const std::vector<double>& x, const std::vector<double>* pi,
                 const std::vector<double>* rc, std::vector<double> gradient = {});

}  // namespace pelmora::solve
