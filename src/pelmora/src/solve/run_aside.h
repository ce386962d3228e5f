// A linear model solved beside a solve's own run (the proofs of
// solve/settle.h, the check of solve/qp_optimality.h): on a HiGHS instance
// of its own, put in the session's place for the run (its interrupts, limits
// and IterCount), without presolve by the dual simplex method and without
// HiGHS's log lines.
#pragma once

#include <functional>
#include <vector>

#include "solve/highs_options.h"
#include "solve/proofs.h"
#include "solve/session.h"

namespace pelmora::solve {

// Runs `form` as a linear model (`mip`: as a MIP search); `read(highs,
// status)` reads its answer before the session has its own instance back.
// Returns the run's HiGHS model status.
template <class Read>
int run_aside(Session& s, const LinearForm& form, const std::function<RunLimits()>& options,
              const std::vector<int>& objectives, bool mip, Read&& read) {
  HighsInstance instance;
  set_log_options(instance);
  pass_form(form, instance);
  s.adopt(instance);
  bool quiet = s.quiet_highs;
  int status = 0;
  try {
    RunLimits limits = options();
    s.highs.set_string("presolve", "off");
    set_method(1, s.highs);
    s.quiet_highs = true;
    status = s.run(limits, objectives, mip);
    read(s.highs, status);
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
