// Solver parameters that HiGHS has a counterpart for, set as HiGHS options for
// one run; the rest are stored and validated by the parameter table only.
#pragma once

#include "params/param_table.h"

namespace pelmora::solve {

class HighsInstance;
struct CompiledModel;

// Limits that the solve checks itself, because HiGHS has no counterpart, has
// one that does not keep to them, or reports several under one status. The
// objective values are in the model's own sense; +-PMR_INFINITY means none.
struct RunLimits {
  double node_limit = 1e100;
  int solution_limit = 2000000000;  // counted by the solve itself, over HiGHS's solution callbacks
  double iteration_limit = 1e100;  // also enforced on MIPs, where HiGHS ignores it
  double best_bound_stop = 1e100;
  double best_objective_stop = -1e100;
  double cutoff = 1e100;  // solutions worse than this do not count

  // Whether an objective value is past a limit in the model's direction.
  static bool active(double limit) { return limit > -1e100 && limit < 1e100; }
  static bool worse(double value, double limit, int sense) { return sense > 0 ? value > limit : value < limit; }
};

// Options HiGHS must have before the model is passed: its log goes to our
// handler only, never to the console or a file of its own.
void set_log_options(HighsInstance& highs);

// The HiGHS solver for a Method value on an LP (0 primal simplex, 1 dual
// simplex, 2 barrier); the other values let HiGHS choose.
void set_method(int method, HighsInstance& highs);

// The solver of a MIP's root relaxation for a Method value (0 and 1 the
// simplex method, 2 barrier); the other values let HiGHS choose.
void set_mip_root_method(int method, HighsInstance& highs);

// Keeps NodeLimit and IterationLimit of `p` within what is left of those of
// `whole` once `nodes` and `iterations` are spent (never below 0; an infinite
// limit stays infinite): the limits of a further run of one solve.
void keep_within_limits_left(ParamValues& p, const ParamValues& whole, double nodes, double iterations);

// Sets the options for one run; `seconds_left` caps the time limit.
RunLimits set_run_options(const ParamValues& p, const CompiledModel& c, double seconds_left, HighsInstance& highs);

// Leaves HiGHS's search heuristics that solve sub-MIPs or jump between
// points (RINS, RENS, root reduced cost, feasibility jump) out of the runs
// of `highs` from here on: a MIP solved again for the lazy rows its last
// answer broke starts from the best point known to keep them, and these
// mostly found points that further lazy rows cut off. On a knapsack of 10
// binaries whose capacity came only as no-good rows they took most of each
// run: without them it took 199 runs instead of 374, and 29 s instead of 79
// (Threads 1), each run about as long as a first solve of its rows.
void leave_out_search_heuristics(HighsInstance& highs);

}  // namespace pelmora::solve
