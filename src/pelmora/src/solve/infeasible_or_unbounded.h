// DualReductions 0: a run that ends "infeasible or unbounded" (HiGHS's MIP
// presolve says so without telling which) is followed by a run on the same
// rows and columns without an objective. That run cannot be unbounded: a
// feasible point makes the model unbounded, none makes it infeasible. Its
// "infeasible" is held to a proof, or checked by a run without presolve, on
// that model without objective (solve/settle.h).
#pragma once

#include <functional>
#include <vector>

#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

// HiGHS's model status after telling apart: kHighsModelStatusUnbounded or
// kHighsModelStatusInfeasible, or kHighsModelStatusUnboundedOrInfeasible when
// the run without objective stops before it knows (time limit, interrupt).
// `options` sets the options of a run and gives its limits. The objective
// HiGHS holds is put back afterwards.
int tell_infeasible_from_unbounded(Session& s, const CompiledModel& c, const std::function<RunLimits()>& options,
                                   const std::vector<int>& objectives);

}  // namespace pelmora::solve
