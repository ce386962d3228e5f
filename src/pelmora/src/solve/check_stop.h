// The convexity check of a large Q runs before the solve's solvers (the
// model is compiled then) and may take a while: it asks now and then
// whether the solve is to stop (TimeLimit, terminate, Ctrl-C and the
// host's check). A stop ends the check with CheckStopped, and the solve
// with its status and no point.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "model/model.h"
#include "solve/interrupt_signal.h"
#include "solve/kernels/kernels.h"

namespace pelmora::solve {

struct CheckStopped {
  int status;  // PMR_TIME_LIMIT or PMR_INTERRUPTED
};


class CheckStop {
 public:
  // `watch` on the solve's own thread, which asks this.
  CheckStop(Model& model, std::chrono::steady_clock::time_point clock_start, double time_limit,
            SignalWatch& watch);
  CheckStop(const CheckStop&) = delete;
  CheckStop& operator=(const CheckStop&) = delete;

  // Throws CheckStopped where the solve is to stop.
  void poll();
  // What TimeLimit leaves (INFINITY without one).
  double seconds_left() const;
  // A line of the log (the check runs before the solve's log relay).
  void note(const std::string& line);
  // The same question for a dense kernel, asked between its panels; once
  // the kernel has returned, throw_if_fired throws where it gave up.
  KernelStop for_kernel();
  void throw_if_fired(const KernelStop& stop) const;

 private:
  int status_now();  // 0: go on

  Model& model_;
  std::chrono::steady_clock::time_point deadline_;
  bool has_deadline_;
  SignalWatch& watch_;
  int status_ = 0;
};

// Before a step of the check foreseen to take `seconds` at least: where
// they pass what TimeLimit leaves, the solve ends TIME_LIMIT now (the step
// would end it there without an answer), the log saying so.
void end_before_overrun(CheckStop* stop, double seconds);

// poll() on `stop` where given.
inline void poll(CheckStop* stop) {
  if (stop) stop->poll();
}

// The same after every 65536 steps of a loop over terms (`k`: the step's
// index), whose steps are too short to ask at each (a small model's loop
// asks nothing, as its factorisation does not).
inline void poll_at(CheckStop* stop, size_t k) {
  if ((k & 0xFFFF) == 0xFFFF) poll(stop);
}

// An m x m matrix of zeros, `stop` (where given) asked as its columns are
// zeroed: the first touch of its memory takes a while at thousands of
// columns (0.4 s at 10,000).
std::unique_ptr<double[]> zeroed_square(int m, CheckStop* stop);

// kernel(KernelStop*)'s answer, `stop` (where given) asked between its
// panels: CheckStopped where it gave up.
template <class Kernel>
bool run_kernel(CheckStop* stop, Kernel&& kernel) {
  KernelStop asked = stop ? stop->for_kernel() : KernelStop();
  bool answer = kernel(&asked);
  if (stop) stop->throw_if_fired(asked);
  return answer;
}

}  // namespace pelmora::solve
