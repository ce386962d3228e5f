// One trial of the tuner: a copy of the model solved under one parameter set.
#pragma once

#include "model/model.h"
#include "tune/tune_result.h"

namespace pelmora::tune {

struct TrialOptions {
  int seed;           // Seed of this trial, to even out random effects
  double time_limit;  // seconds, never more than the model's own TimeLimit
  double target_gap;  // a MIP gap that counts as solved (0: the model's MIPGap)
  SignalArm armed;    // whether and from when Ctrl-C stops the trial
  bool show_log;      // the copy's solve log goes to the model's log
};

struct TrialOutcome {
  bool finished;     // solved to the end (optimal, infeasible, unbounded)
  bool interrupted;  // Ctrl-C or terminate
  double seconds;
  double gap;        // relative MIP gap when stopped early; infinite without a solution
};

// Solves a copy of `m` (its committed model and parameters) with `set`
// applied. A failure of the solve propagates.
TrialOutcome run_trial(const Model& m, const TuneResult& set, const TrialOptions& options);

}  // namespace pelmora::tune
