// The solution pool of a solve by SCIP, as docs/solution-information.md
// describes it for every solve:
//  - mode 0: SCIP's stored solutions, each assignment of the compared
//    integer variables once (its best point), best first;
//  - mode 1: those, and after an optimal solve with fewer than
//    PoolSolutions, more: SCIP runs again with the solutions kept so far
//    excluded, each run stopped at its first solution, which joins the pool;
//  - mode 2: the PoolSolutions best solutions that differ in their integer
//    variables: each step solves the model without the assignments already
//    in the pool, so that its answer is the next best one (within MIPGap).
// A step excludes an assignment by one of SCIP's bound disjunctions (some
// compared variable x <= v - 1 or x >= v + 1), which needs no big-M and
// holds for variables without finite bounds; the pool's limit (PoolGap,
// PoolGapAbs, Cutoff) is SCIP's objective limit. The steps keep to what is
// left of the solve's limits; the callbacks see their solutions as those of
// one search (scip/callbacks.h). A model with several objectives keeps the
// stored solutions of its last level: modes 1 and 2 search no further.
#pragma once

#include <functional>
#include <vector>

#include "model/solution.h"
#include "scip/callbacks.h"
#include "scip/results.h"
#include "solve/pool_exclusion.h"

namespace pelmora::scip {

// What one run of SCIP left.
struct ScipRun {
  std::vector<ScipPoint> points;  // the solutions, best first
  int status = 0;
  double bound = NAN;
  double solutions = 0;  // the solutions SCIP found (SolutionLimit counts them)
  double tolerance = 1e-6;  // SCIP's feasibility tolerance in the run
};

// Runs SCIP once on the original problem as it stands, with the parameters
// `p` and `seconds_left`; `prepare` runs just before SCIP solves.
using RunScip = std::function<ScipRun(const ParamValues& p, double seconds_left, const std::function<void()>& prepare)>;

// The comparison of solutions of the pool on SCIP's side (the model's own
// bounds, PoolIgnore).
solve::PoolExclusions pool_comparison(const ModelData& d);

// Keeps, of the points (sorted best first) with one assignment of the
// compared variables, the first.
void one_per_assignment(std::vector<ScipPoint>& points, const solve::PoolExclusions& comparison, double tolerance);

// Before the solve of a model with integers: what PoolSearchMode 2 refuses
// (PMR_ERROR_NOT_SUPPORTED) on either way, so that no answer depends on the way.
void check_pool_search(const ModelData& d, const ParamValues& p, bool multi, bool integer);

// The seconds a step of the search may run after a solve of `solve_seconds`
// before it counts as running far past it.
double pool_step_limit(double solve_seconds);

// After an optimal solve of one objective whose results are `sol` (its pool
// filled from `points`, the solve's solutions, and `solutions` of them found):
// searches on in modes 1 and 2 and leaves the pool in `sol`. A step that
// runs `step_limit` seconds (INFINITY: no limit of its own) ends the solve
// on SCIP's side (ScipFailure), for the cutting-plane loop to solve the model.
void search_pool(ScipSession& s, const ScipModel& m, UserCallbacks& u, solve::Session& host, const ModelData& d,
                 Solution& sol, const std::vector<ScipPoint>& points, double solutions,
                 const std::function<double()>& seconds_left, double step_limit, const RunScip& run);

}  // namespace pelmora::scip
