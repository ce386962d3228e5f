// The search for more solutions after an optimal MIP solve (PoolSearchMode 1
// and 2): HiGHS runs again with the assignments of the integer variables
// found so far cut off (solve/pool_exclusion.h), each run a step of the
// search, and with the objective kept within the pool's limit
// (solve/pool_limit.h).
//
// Mode 2 looks for the PoolSolutions best solutions that differ in their
// integer variables: each step solves the model without the assignments
// already in the pool, so that its answer is the next best one (within
// MIPGap) with its continuous variables optimised for it. Mode 1 keeps what
// the solve found and adds the first solution that each step finds. The
// steps keep to the limits left of the whole solve (time, nodes, iterations,
// solutions); the search ends when the pool is full, when no other solution
// is left within the pool's limit, or at a limit. Callbacks see the steps as
// one search (Session::earlier).
//
// After a solve of several objectives HiGHS holds the last level's objective
// and the rows that keep the levels before it within their allowances: the
// search first finds the solutions within them all. Once none is left, the
// row of the level before the last goes and that level's objective is
// HiGHS's, and so on up to the first level, whose row then keeps the cutoff
// alone. Mode 1 ranks the pool as the hierarchy does (solve/pool.h).
#pragma once

#include "model/solution.h"
#include "solve/hierarchy.h"
#include "solve/pool_limit.h"

namespace pelmora::solve {

// Searches on from the results `sol` of the optimal solve `main` (its pool
// within `limit`) and leaves the pool found in `sol`. In mode 2 a search
// that a limit stopped leaves that limit's status; one that ended otherwise
// has proved that the pool holds the best solutions, and PoolObjBound bounds
// the others. `hierarchy` is that of a solve of several objectives, else null.
void search_pool(Session& s, const CompiledModel& c, const LevelOutcome& main, Solution& sol, int mode,
                 PoolLimit limit, const Hierarchy* hierarchy);

}  // namespace pelmora::solve
