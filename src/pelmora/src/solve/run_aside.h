// A linear model solved beside a solve's own run (the proofs of
// solve/settle.h, the check of solve/qp_optimality.h): on a HiGHS instance
// of its own, put in the session's place for the run (its interrupts, limits
// and IterCount), without presolve by the dual simplex method (a phase one
// of solve/violation_form.h: with presolve, by the interior point method and
// crossover) and without HiGHS's log lines.
//
// Neither the pass of a large model to HiGHS nor HiGHS's setup of its run
// (scaling, copies of the matrix) heeds a stop or a time limit: a stop that
// has come ends the run before the pass, and a run whose pass and setup
// are foreseen (at the pace of the passes before) to end more than
// kOverrun past its time limit is not begun: it would end there without a
// step done.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "solve/highs_c.h"
#include "solve/highs_options.h"
#include "solve/proofs.h"
#include "solve/session.h"

namespace pelmora::solve {

// HiGHS's setup of a run before it first looks at its clock takes about
// kSetupPerPass times the pass of its model (1.3 on 6 million entries).
constexpr double kSetupPerPass = 1.5, kOverrun = 0.5;

enum class AsideRun { DualSimplex, PhaseOne };
// A phase one's interior point method stops here, whatever BarIterLimit
// (it took 33 iterations on 20,000 columns, and stalled at its limit of
// 1000 on a model with bounds of 1e14).
constexpr int kPhaseOneIterations = 200;

inline bool at_phase_one_cap(HighsInstance& highs) {
  int count = 0;
  return Highs_getIntInfoValue(highs.get(), "ipm_iteration_count", &count) == kHighsStatusOk &&
         count >= kPhaseOneIterations;
}

// Runs `form` as a linear model (`mip`: as a MIP search); `read(highs,
// status)` reads its answer before the session has its own instance back.
// `how`: the dual simplex method without presolve, or a phase one's run.
// Returns the run's HiGHS model status: kHighsModelStatusInterrupt or
// kHighsModelStatusTimeLimit without `read` for a run not begun.
template <class Read>
int run_aside(Session& s, const LinearForm& form, const std::function<RunLimits()>& options,
              const std::vector<int>& objectives, bool mip, Read&& read, AsideRun how = AsideRun::DualSimplex) {
  if (s.stop_before_step()) return kHighsModelStatusInterrupt;
  if ((1.0 + kSetupPerPass) * s.foreseen_pass(form.entries()) > s.seconds_to_limit() + kOverrun)
    return kHighsModelStatusTimeLimit;
  HighsInstance instance;
  set_log_options(instance);
  double passed = s.timed_pass(form.entries(), [&] { pass_form(form, instance); });
  s.adopt(instance);
  bool quiet = s.quiet_highs;
  int status = 0;
  try {
    RunLimits limits = options();
    if (how == AsideRun::PhaseOne) {
      s.highs.set_string("presolve", "on");
      set_method(2, s.highs);
      s.highs.set_string("run_crossover", "on");
      s.highs.set_int("ipm_iteration_limit", kPhaseOneIterations);
    } else {
      s.highs.set_string("presolve", "off");
      set_method(1, s.highs);
    }
    s.quiet_highs = true;
    double time_limit = INFINITY;
    s.highs.check(Highs_getDoubleOptionValue(s.highs.get(), "time_limit", &time_limit), "Highs_getDoubleOptionValue");
    if (kSetupPerPass * passed > time_limit + kOverrun) {
      status = kHighsModelStatusTimeLimit;
    } else {
      status = s.run(limits, objectives, mip);
      read(s.highs, status);
    }
  } catch (...) {
    s.quiet_highs = quiet;
    s.adopt(instance);
    throw;
  }
  s.quiet_highs = quiet;
  s.adopt(instance);
  return status;
}

}  // namespace pelmora::solve
