// Which way solves a model with quadratic parts and integers, or with
// quadratic constraints: the cutting-plane loop on HiGHS first (fast where
// it converges, and it proves its answer then), SCIP where the loop ends
// without a proved answer, and SCIP first for the kinds of model on which
// SCIP is the faster and surer way:
//  - a model that is convex only by the PSDTol it was given (raised above
//    its default): SCIP solves it as it is, non-convex, to a global optimum;
//  - (see scip/routing.cpp for the others and the measurements behind them).
// The loop's answer hands over to SCIP where the loop ends on NUMERIC, its
// round limit, a stall, a failure of HiGHS or an infeasible relaxation; not
// where it converged, was stopped (terminate, Ctrl-C), reached a limit of
// the user's (TimeLimit, NodeLimit, IterationLimit, SolutionLimit, Cutoff,
// BestObjStop, BestBdStop, SoftMemLimit) or proved the model unbounded.
#pragma once

#include <string>

#include "model/store.h"
#include "params/param_table.h"
#include "solve/level.h"

namespace pelmora::scip {

struct Route {
  bool scip_first = false;
  std::string reason;  // why SCIP solves first, for the log
};

// Before the solve of `d`, which the loop would solve (`integer`: it has
// integer columns, a reformulation's included).
Route choose_way(const ModelData& d, const ParamValues& p, bool integer);

// After the loop: whether its answer `status` (for `last`) is no proved one,
// so that SCIP is to solve the model; `why` gets the reason.
bool loop_left_open(const solve::LevelOutcome& last, int status, double seconds_left, std::string& why);

}  // namespace pelmora::scip
