// What a solve tells besides its solution, for continuous linear models: the
// barrier's solution before crossover (BarX), the method that won a
// concurrent solve (ConcurrentWinMethod), with InfUnbdInfo the proof of
// infeasibility or unboundedness, and the results of the final basis that
// are worked out when first read (sensitivity ranges, Kappa, KappaExact).
#pragma once

#include "model/solution.h"

namespace pelmora::solve {

class Session;
struct CompiledModel;

// After the warm start is kept: a proof may take HiGHS another run.
void add_lp_information(Solution& results, Session& s, const CompiledModel& c, bool multi_objective);

}  // namespace pelmora::solve
