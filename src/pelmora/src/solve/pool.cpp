#include "solve/pool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "attrs/attr_table.h"
#include "core/errors.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/exact_indicators.h"
#include "solve/pool_exclusion.h"
#include "solve/pool_search.h"

namespace pelmora::solve {
namespace {

// With several objectives the cutoff concerns the first level's objective
// (solve/hierarchy.h). The rows of the later levels keep their solutions
// within it, so only a last level that is the first can have found solutions
// beyond it; they are dropped (the answer, first, is within it).
void drop_past_first_level_cutoff(const ModelData& d, const LevelOutcome& last, double cutoff, Solution& sol) {
  Level first = objective_levels(d)[0];
  if (!RunLimits::active(cutoff) || first.objectives != last.objectives) return;
  size_t kept = 1;
  for (size_t k = 1; k < sol.pool_x.size(); ++k) {
    if (!keeps_first_level_cutoff(d, first, sol.pool_x[k].data(), cutoff)) continue;
    if (kept != k) {
      sol.pool_objective[kept] = sol.pool_objective[k];
      sol.pool_x[kept] = std::move(sol.pool_x[k]);
    }
    ++kept;
  }
  sol.pool_x.resize(kept);
  sol.pool_objective.resize(kept);
}

// The solutions after the answer in the order in which the hierarchy ranks them.
void rank_by_hierarchy(const ModelData& d, const Hierarchy& h, Solution& sol) {
  std::vector<const double*> points;
  for (size_t k = 1; k < sol.pool_x.size(); ++k) points.push_back(sol.pool_x[k].data());
  std::vector<size_t> order = hierarchy_order(d, h.levels, points);
  std::vector<std::vector<double>> x{std::move(sol.pool_x[0])};
  std::vector<double> objective{sol.pool_objective[0]};
  for (size_t k : order) {
    x.push_back(std::move(sol.pool_x[k + 1]));
    objective.push_back(sol.pool_objective[k + 1]);
  }
  sol.pool_x = std::move(x);
  sol.pool_objective = std::move(objective);
}

}  // namespace

void record_objective_values(const ModelData& d, Solution& sol, bool first_known) {
  sol.objective_values.clear();
  for (size_t p = 0; p < sol.pool_x.size(); ++p) {
    const double* x = sol.pool_x[p].data();
    std::vector<double> values;
    for (size_t k = 0; k < d.objectives.size(); ++k)
      values.push_back(k == 0 && first_known ? sol.pool_objective[p] : objective_value(d, x, static_cast<int>(k)));
    sol.objective_values.push_back(std::move(values));
  }
}

void check_pool_search(const ModelData& d, const CompiledModel& c, const ParamValues& p, bool multi) {
  if (p.get_int(P_PoolSearchMode) != 2 || !c.is_mip()) return;
  if (multi) fail(PMR_ERROR_NOT_SUPPORTED, "Optimizing multi-objective models with PoolSearchMode 2 is not supported");
  PoolExclusions(d, c).require_finite_bounds(d);
}

std::string settle_pool(Session& s, const CompiledModel& c, const LevelOutcome& last, Solution& sol,
                        const Hierarchy* hierarchy) {
  auto bound = sol.model_number.find(A_ObjBound);
  if (bound != sol.model_number.end()) sol.model_number[A_PoolObjBound] = bound->second;
  if (sol.pool_x.empty()) return {};
  const ParamValues& p = s.model.env().params;
  PoolLimit limit(p, sol.pool_objective[0], s.data.sense);
  // No solution worse than the cutoff is kept.
  if (hierarchy) drop_past_first_level_cutoff(s.data, last, p.get_dbl(P_Cutoff), sol);
  else limit.tighten(p.get_dbl(P_Cutoff));
  size_t kept = 1;  // the first is the solve's answer
  while (kept < sol.pool_x.size() && limit.keeps(sol.pool_objective[kept])) ++kept;
  sol.pool_x.resize(kept);
  sol.pool_objective.resize(kept);
  sol.solution_count = static_cast<int>(kept);
  int mode = p.get_int(P_PoolSearchMode);
  bool search = mode != 0 && c.is_mip() && sol.status == PMR_OPTIMAL &&
                !(mode == 1 && kept >= static_cast<size_t>(p.get_int(P_PoolSolutions)));
  std::string open;
  if (search) {
    // An indicator search may have left HiGHS's integer columns fixed at its answer.
    release_held_columns(s, c);
    open = search_pool(s, c, last, sol, mode, limit, hierarchy);
    sol.model_number[A_Runtime] = s.seconds();
    sol.model_number[A_IterCount] = s.iterations;
    sol.model_number[A_NodeCount] = s.nodes;
    sol.model_integer[A_BarIterCount] = s.barrier_iterations;
  }
  if (hierarchy && mode == 1 && c.is_mip()) rank_by_hierarchy(s.data, *hierarchy, sol);
  // A continuous model's pool is its answer, whose objective value collect_results took at its point.
  record_objective_values(s.data, sol, !c.is_mip());
  return open;
}

}  // namespace pelmora::solve
