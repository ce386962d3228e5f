// Methods 3, 4 and 5 on a continuous linear model: two methods at once, each
// on a HiGHS instance of its own, run by a thread of its own. The dual simplex
// runs on the session's instance on the solving thread; the barrier (3, 4)
// or the primal simplex (5) on a copy of that instance's model, on a helper
// thread.
//
// Concurrent (3): the first method to finish with an answer wins; the other
// is interrupted. Deterministic (4, 5): the dual simplex's answer is taken
// whenever it has one, so that the result never depends on timing; the other
// method's only when the dual simplex ends without one. (HiGHS has no measure
// of work that would let the methods be compared by the work done.) The
// winner's instance becomes the session's; ConcurrentWinMethod tells which
// method won. With Threads 1 the dual simplex runs alone.
#pragma once

#include <vector>

#include "params/param_table.h"
#include "solve/highs_options.h"

namespace pelmora::solve {

class Session;
struct CompiledModel;

// Returns the winner's HiGHS model status.
int race(Session& s, const CompiledModel& c, const ParamValues& p, const RunLimits& limits,
         const std::vector<int>& objectives, double seconds_left);

}  // namespace pelmora::solve
