// Which way solves a model with quadratic parts and integers, or with
// quadratic constraints: the cutting-plane loop on HiGHS first (fast where
// it converges, and it proves its answer then), SCIP where the loop ends
// without a proved answer, and SCIP first for the kinds of model on which
// SCIP is the faster and surer way (benchmarks/bench_miqp.py):
//  - a model that is convex only by the PSDTol it was given (raised above
//    its default): SCIP solves it as it is, non-convex, to a global optimum;
//  - a model with integers that has semi-continuous ranges apart from 0
//    (which the loop holds by switches of its own and bounds it raises
//    beyond 1e5), or is in large units (a quadratic objective beside a row
//    side of 1e6 or more, or a bound of a continuous column as large that
//    its rows let it reach), or whose
//    quadratic objective is a sum of squares of at least 8 columns that
//    binaries switch on and off (SCIP's perspective cuts close those gaps
//    where the loop's MIP runs do not), or that has a quadratic constraint
//    holding at least 8 such columns within a ball or a cone (the cuts of
//    the loop's MIP runs stop short of the tolerance there).
// A callback, lazy constraints and PoolSearchMode change nothing: each side
// serves them, and the callback sees one solve across both. A search that
// SCIP solves first and whose bound stops moving (scip/session.h) goes to
// the loop, as where SCIP fails.
// The loop's answer hands over to SCIP where the loop ends on NUMERIC, its
// round limit, a stall (a run moving neither its bound, its best solution
// nor its answer's violation, or its bound passing a solution of the
// model), a failure of HiGHS, an infeasible relaxation, or MIP runs
// answered unbounded without a ray along which the objective falls; not
// where it converged, was stopped
// (terminate, Ctrl-C), reached a limit of the user's (TimeLimit, NodeLimit,
// IterationLimit, SolutionLimit, Cutoff, BestObjStop, BestBdStop,
// SoftMemLimit) or proved the model unbounded. The same holds for
// each step of the loop's pool search (solve/pool_search.h). With no time
// left to hand over, the solve ends at TIME_LIMIT (solve/optimize.h).
#pragma once

#include <string>

#include "model/store.h"
#include "params/param_table.h"
#include "solve/level.h"

namespace pelmora::solve {
class CheckStop;
}

namespace pelmora::scip {

struct Route {
  bool scip_first = false;
  std::string reason;  // why SCIP solves first, for the log
  // Whether the loop may solve the model where SCIP fails (not one convex
  // only by a raised PSDTol, which the loop would take as convex).
  bool loop_can_solve = true;
};

// Before the solve of `d`, which the loop would solve (`integer`: it has
// integer columns, a reformulation's included). Its convexity check asks
// `stop` on the way, where given (solve/check_stop.h).
Route choose_way(const ModelData& d, const ParamValues& p, bool integer, solve::CheckStop* stop = nullptr);

// Whether the interior-point solve (scip/interior_point.h) solves `d` first:
// a continuous model (`integer`: integer columns, a reformulation's
// included) of a single objective with quadratic constraints or norm 2
// constraints, and no SOS, piecewise-linear objectives or general
// constraints other than norm 2 ones, without lazy constraints (which need
// the loop's re-solves). Where it proves no optimum, the loop solves the
// model, then SCIP.
bool interior_point_first(const ModelData& d, const ParamValues& p, bool integer, bool multi);

// After the loop: whether its answer `status` (for `last`) is no proved
// one, so that SCIP is to solve the model in the time left; `why` gets the
// reason.
bool loop_left_open(const solve::LevelOutcome& last, int status, std::string& why);

}  // namespace pelmora::scip
