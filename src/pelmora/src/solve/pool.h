// The solution pool after a solve: PoolGap and PoolGapAbs drop the solutions
// too far from the best, PoolSearchMode 1 and 2 look for more
// (solve/pool_search.h), and PoolObjBound bounds the solutions left out.
#pragma once

#include <string>

#include "model/solution.h"
#include "solve/hierarchy.h"

namespace pelmora::solve {

// Before the solve: refuses (PMR_ERROR_NOT_SUPPORTED) a PoolSearchMode 2
// search that could not keep its word.
void check_pool_search(const ModelData& d, const CompiledModel& c, const ParamValues& p, bool multi);

// ObjNVal: the value of every objective in every solution of the pool.
// `first_known` where pool_objective holds objective 0's value at each point already.
void record_objective_values(const ModelData& d, Solution& sol, bool first_known = false);

// After the results are collected from the solve that `last` ends;
// `hierarchy` is that of a solve of several objectives, else null. With
// several objectives mode 1 lists the solutions after the answer as the
// hierarchy ranks them (hierarchy_order). Leaves ObjNVal for every solution.
// Returns why a step of the cutting-plane loop's pool search ended without
// a proved answer, so that SCIP is to solve the model (empty: none).
std::string settle_pool(Session& s, const CompiledModel& c, const LevelOutcome& last, Solution& sol,
                        const Hierarchy* hierarchy);

}  // namespace pelmora::solve
