// One run of HiGHS on a solve's model, by the method the parameters choose
// for a continuous linear model (MIPs and QPs run as HiGHS chooses). The
// barrier runs without HiGHS's crossover, so that its solution is kept
// (BarX); unless Crossover is 0, the simplex method then finds a basic
// solution, started from the barrier's. The concurrent methods race two
// methods (solve/concurrent.h).
#pragma once

#include <functional>
#include <vector>

#include "params/param_table.h"
#include "solve/highs_options.h"

namespace pelmora::solve {

class HighsInstance;
class Session;
struct CompiledModel;

// Runs `method` (0 primal simplex, 1 dual simplex, 2 barrier) on `highs`;
// `run` runs HiGHS once on it and returns its model status. The barrier's
// solution goes to `barrier_x` when the barrier converged.
int run_method(HighsInstance& highs, int method, bool crossover, const std::function<int()>& run,
               std::vector<double>& barrier_x);

// The run of one optimisation of solve_level; leaves Session::barrier_x and
// Session::concurrent_winner. `seconds_left` is the time the run may take.
int run_model(Session& s, const CompiledModel& c, const ParamValues& p, const RunLimits& limits,
              const std::vector<int>& objectives, double seconds_left);

}  // namespace pelmora::solve
