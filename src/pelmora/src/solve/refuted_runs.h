// A MIP run whose answer HiGHS's own check refutes proves nothing: its final
// check had to be widened to the rounding of the values far beyond its
// tolerance ("HiGHS checked its answer to 0.00214, the rounding of its
// values, beyond its tolerance 1e-06": its search held rows to a tolerance
// below their rounding, and pruned by it), or it dropped the solutions its
// search found ("untransformed violations") and answered "infeasible" or a
// worse optimum. Such a model is solved again in better units
// (solve/highs_units.h); where no run holds, an optimum is unknown
// (SUBOPTIMAL with its point) and an infeasibility stands only on Farkas
// multipliers of the relaxation checked in the model's units.
#pragma once

#include <functional>
#include <vector>

#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

// Whether HiGHS's own check refuted the answer `status` of the last run
// (`gap`: how much worse than a dropped solution an optimum may be).
bool run_refuted(Session& s, int status, int sense, double gap);
// Whether the last run dropped a solution for its values' rounding (its
// "infeasible" then proves nothing).
bool search_refuted(Session& s);

// Passes the model HiGHS holds again in units better than its own, where
// there are (the columns that keep the model's own sized by `best`, the
// best point found, where given); true where it did.
bool pass_in_better_units(Session& s, const CompiledModel& c, const std::vector<double>* best);

// The status that stands for a refuted answer `status`: unknown for an
// optimum (its point stays the answer), infeasible on a proof of its
// relaxation in the model's units, else unknown.
int unproved_answer(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                    const std::vector<int>& objectives);

}  // namespace pelmora::solve
