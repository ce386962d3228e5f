// The results of an LP's final basis that are worked out when first read:
// the sensitivity ranges (SAObjLow ... SARHSUp), Kappa and KappaExact. The
// solve keeps the basis only; a first read compiles the committed model again
// (unchanged since the solve: an update discards the results), hands it to a
// fresh HiGHS instance with that basis, which HiGHS confirms as optimal
// without iterations, and asks HiGHS for what the attribute needs.
#pragma once

#include "model/solution.h"

namespace pelmora::solve {

class Session;
struct CompiledModel;

// Gives `results` these values on demand when the solve was of one objective
// on a continuous linear model and ended optimal with a basis.
void defer_basis_results(Solution& results, Session& s, const CompiledModel& c, bool multi_objective);

}  // namespace pelmora::solve
