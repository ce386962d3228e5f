// HiGHS's answer that a model is infeasible, unbounded, or either, stands
// only with a proof that holds on the model HiGHS holds (solve/proofs.h):
// Farkas multipliers of its continuous relaxation for "infeasible"; a
// direction of that relaxation along which the objective improves (and a
// quadratic objective stays flat) with a point that keeps the model for
// "unbounded"; either for "infeasible or unbounded". A continuous linear
// model takes HiGHS's own proofs; a MIP's or a QP's come from a linear
// model solved beside it. Without a proof (HiGHS's presolve can err), the
// model is solved again without presolve (a linear one by the dual simplex
// method) and that answer is held to the same proofs, except that a MIP's
// "infeasible" then stands on that search alone. What still has no proof
// is answered as unknown: NUMERIC, or SUBOPTIMAL with a point that keeps
// the model; a direction alone answers "infeasible or unbounded".
#pragma once

#include <functional>
#include <vector>

#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

// The HiGHS model status that stands after `status`, HiGHS's answer of the
// last run; `options` sets the options of a run and gives its limits.
int settle_answer(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                  const std::vector<int>& objectives);

}  // namespace pelmora::solve
