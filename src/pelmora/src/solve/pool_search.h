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

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/solution.h"
#include "solve/hierarchy.h"
#include "solve/pool_exclusion.h"
#include "solve/pool_limit.h"

namespace pelmora::solve {

// Searches on from the results `sol` of the optimal solve `main` (its pool
// within `limit`) and leaves the pool found in `sol`. In mode 2 a search
// that a limit stopped leaves that limit's status; one that ended otherwise
// has proved that the pool holds the best solutions, and PoolObjBound bounds
// the others. `hierarchy` is that of a solve of several objectives, else null.
// A step that the cutting-plane loop ended without a proved answer ends the
// search; its reason is returned (empty: none), for SCIP to solve the model
// as it would after a first solve of the loop's (scip/routing.h).
std::string search_pool(Session& s, const CompiledModel& c, const LevelOutcome& main, Solution& sol, int mode,
                 PoolLimit limit, const Hierarchy* hierarchy);

// Shared with the search on SCIP's side (scip/pool_search.h):

// Why a search stopped at `status`, for the log.
const char* pool_stop_text(int status);

// The bound of a step on every solution that it could find: `bound` where
// finite, else what MIPGap (MIPGapAbs) allows below its answer `objective`;
// never beyond the answer, and rounded for an integral objective.
double pool_step_bound(const ModelData& d, const ParamValues& p, double bound, double objective);

// After a mode 2 search that a limit stopped: the best of `found` (sorted
// here) fill `members` up to `size`, one per assignment not yet `excluded`,
// within `limit` and keeping the lazy rows (`keeps`).
void fill_up_pool(std::vector<Incumbent>& members, std::vector<Incumbent> found, size_t size,
                  const PoolExclusions& exclusions, std::set<std::vector<double>>& excluded, const PoolLimit& limit,
                  const std::function<bool(const std::vector<double>&)>& keeps, int sense);

// `members` (the answer first; the others sorted best first where `sort`),
// at most `size`, become the pool of `sol`.
void store_pool(Solution& sol, std::vector<Incumbent>& members, size_t size, bool sort, int sense);

// After a mode 2 search: one that a limit stopped (`stopped`) leaves its
// status (`stop_status`, 0: none); one that ended by itself PoolObjBound, the
// pool's limit when no further solution exists (`exhausted`), else the last
// step's bound (`step_bound`, NAN: none), never short of ObjBound.
void settle_search(Solution& sol, bool stopped, int stop_status, bool exhausted, const PoolLimit& limit,
                   double step_bound, int sense);

}  // namespace pelmora::solve
