#include "solve/pool.h"

#include "attrs/attr_table.h"
#include "core/errors.h"
#include "solve/compiled_model.h"
#include "solve/exact_indicators.h"
#include "solve/pool_exclusion.h"
#include "solve/pool_search.h"

namespace pelmora::solve {

void check_pool_search(const ModelData& d, const CompiledModel& c, const ParamValues& p, bool multi) {
  if (p.get_int(P_PoolSearchMode) != 2 || !c.is_mip()) return;
  if (multi) fail(PMR_ERROR_NOT_SUPPORTED, "Optimizing multi-objective models with PoolSearchMode 2 is not supported");
  PoolExclusions(d, c).require_finite_bounds(d);
}

void settle_pool(Session& s, const CompiledModel& c, const LevelOutcome& last, Solution& sol, bool multi) {
  auto bound = sol.model_number.find(A_ObjBound);
  if (bound != sol.model_number.end()) sol.model_number[A_PoolObjBound] = bound->second;
  if (sol.pool_x.empty()) return;
  const ParamValues& p = s.model.env().params;
  PoolLimit limit(p, sol.pool_objective[0], s.data.sense);
  // No solution worse than the cutoff is kept; the cutoff acts on single-objective solves only.
  if (!multi) limit.tighten(p.get_dbl(P_Cutoff));
  size_t kept = 1;  // the first is the solve's answer
  while (kept < sol.pool_x.size() && limit.keeps(sol.pool_objective[kept])) ++kept;
  sol.pool_x.resize(kept);
  sol.pool_objective.resize(kept);
  sol.solution_count = static_cast<int>(kept);
  int mode = p.get_int(P_PoolSearchMode);
  if (mode == 0 || multi || !c.is_mip() || sol.status != PMR_OPTIMAL) return;
  if (mode == 1 && kept >= static_cast<size_t>(p.get_int(P_PoolSolutions))) return;
  // An indicator search may have left HiGHS's integer columns fixed at its answer.
  release_held_columns(s, c);
  search_pool(s, c, last, sol, mode, limit);
  sol.model_number[A_Runtime] = s.seconds();
  sol.model_number[A_IterCount] = s.iterations;
  sol.model_number[A_NodeCount] = s.nodes;
  sol.model_integer[A_BarIterCount] = s.barrier_iterations;
}

}  // namespace pelmora::solve
