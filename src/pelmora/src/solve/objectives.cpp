/*
 * Sorts objectives into priority levels, blends each level by weight, and ranks points by those
 * blends. The level list from the first function is the input of the others, and its order decides
 * which blend is compared first. Ranking evaluates each point at each level once, then works on
 * those stored numbers alone.
 */
#include "solve/objectives.h"

#include <algorithm>
#include <cmath>

#include "solve/evaluate.h"

namespace pelmora::solve {

std::vector<Level> objective_levels(const ModelData& d) {
  std::vector<int> order(d.objectives.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  // Priorities 1, 3, 1 give the order 1, 0, 2, hence level 3 with {1} and level 1 with {0, 2}.
  // Equal priorities end up adjacent, so the loop below need only look at the last level.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return d.objectives[a].priority > d.objectives[b].priority; });
  std::vector<Level> levels;
  for (int k : order) {
    int priority = d.objectives[k].priority;
    if (levels.empty() || levels.back().priority != priority) levels.push_back({priority, {}});
    levels.back().objectives.push_back(k);
  }
  for (Level& l : levels) std::sort(l.objectives.begin(), l.objectives.end());
  return levels;
}

void blended_objective(const ModelData& d, const Level& level, std::vector<double>& cost, double& offset) {
  int n = d.vars.size();
  cost.assign(n, 0.0);
  offset = 0.0;
  for (int k : level.objectives) {
    double w = d.objectives[k].weight;
    // Objective 0 lives in the columns' own costs; objective k > 0 is entry k - 1 of objn_coef.
    if (k == 0) {
      for (int j = 0; j < n; ++j) cost[j] += w * d.vars.obj[j];
      offset += w * d.obj_constant;
      continue;
    }
    offset += w * d.objectives[k].constant;
    // An objective with no stored coefficients adds only its constant.
    if (static_cast<size_t>(k) > d.objn_coef.size()) continue;
    const std::vector<double>& c = d.objn_coef[k - 1];
    for (size_t j = 0; j < c.size() && j < static_cast<size_t>(n); ++j) cost[j] += w * c[j];
  }
}

double level_value(const ModelData& d, const Level& level, const double* x) {
  double sum = 0.0;
  for (int k : level.objectives) sum += d.objectives[k].weight * objective_value(d, x, k);
  return sum;
}

double level_tolerance(const ModelData& d, const Level& level, const double* x) {
  double tol = 0.0;
  for (int k : level.objectives) {
    const ObjectiveSettings& o = d.objectives[k];
    // With abstol 0, reltol 0.1, value -50 and weight 2, own is 5 and the blend may lose 10.
    double own = std::max(o.abstol, o.reltol * std::fabs(objective_value(d, x, k)));
    tol = std::max(tol, std::fabs(o.weight) * own);
  }
  return tol;
}

std::vector<size_t> hierarchy_order(const ModelData& d, const std::vector<Level>& levels,
                                    const std::vector<const double*>& points) {
  size_t n = points.size(), depth = levels.size();
  // In the model's sense (smaller is better), with each point's tolerance.
  std::vector<double> value(n * depth), tolerance(n * depth);
  for (size_t i = 0; i < n; ++i)
    for (size_t l = 0; l < depth; ++l) {
      value[i * depth + l] = d.sense * level_value(d, levels[l], points[i]);
      tolerance[i * depth + l] = level_tolerance(d, levels[l], points[i]);
    }
  std::vector<size_t> left(n), order, within;
  for (size_t i = 0; i < n; ++i) left[i] = i;
  while (!left.empty()) {
    // Each pass ranks one point, starting again from all those left.
    within = left;
    for (size_t l = 0; l < depth; ++l) {
      double top = INFINITY;
      for (size_t i : within) top = std::min(top, value[i * depth + l]);
      // Values that tie in exact arithmetic may differ in their last digits.
      double tie = 1e-9 * std::max(1.0, std::fabs(top));
      // `within` stays in ascending order, so a tie goes to the lowest index.
      size_t first = *std::find_if(within.begin(), within.end(),
                                   [&](size_t i) { return value[i * depth + l] <= top + tie; });
      if (l + 1 == depth) {
        order.push_back(first);
        left.erase(std::find(left.begin(), left.end(), first));
        break;
      }
      // With top 10 and tolerance 2, values 10 and 11.5 go on and 13 drops out. Adding `tie` keeps
      // equal points together even at zero tolerance.
      double allowed = top + tolerance[first * depth + l] + tie;
      size_t kept = 0;
      for (size_t i : within)
        if (value[i * depth + l] <= allowed) within[kept++] = i;
      within.resize(kept);
    }
  }
  return order;
}

}  // namespace pelmora::solve
