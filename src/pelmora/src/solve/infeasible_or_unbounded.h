// DualReductions 0: a run that ends "infeasible or unbounded" (HiGHS's MIP
// presolve says so without telling which) is followed by a run on the same
// rows and columns without an objective. That run cannot be unbounded: a
// feasible point makes the model unbounded, none makes it infeasible.
#pragma once

#include <vector>

#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

// HiGHS's model status after telling apart: kHighsModelStatusUnbounded or
// kHighsModelStatusInfeasible, or kHighsModelStatusUnboundedOrInfeasible when
// the run without objective stops before it knows (time limit, interrupt).
// The objective HiGHS holds is put back afterwards.
int tell_infeasible_from_unbounded(Session& s, const CompiledModel& c, RunLimits limits,
                                   const std::vector<int>& objectives);

}  // namespace pelmora::solve
