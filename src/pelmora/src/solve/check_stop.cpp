/*
 * Decides whether a running check has to end and with which status, from the model's stop request,
 * the watched signal and a deadline fixed at construction. Polling and the kernel callback share
 * one status function that keeps the first stop it finds. Polling throws at once, while a kernel
 * is only told to give up and throw_if_fired throws after it has returned.
 */
#include "solve/check_stop.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"

namespace pelmora::solve {

CheckStop::CheckStop(Model& model, std::chrono::steady_clock::time_point clock_start, double time_limit,
                     SignalWatch& watch)
    : model_(model), has_deadline_(time_limit < PMR_INFINITY), watch_(watch) {
  // A negative limit counts as 0, so the first question already finds the deadline passed; an
  // infinite one leaves deadline_ unused.
  if (has_deadline_)
    deadline_ = clock_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(std::max(0.0, time_limit)));
}

int CheckStop::status_now() {
  if (status_ != 0) return status_;
  watch_.poll_host();
  // An interruption is tested first, so it wins when the deadline has passed too.
  if (model_.stop_requested() || watch_.fired()) status_ = PMR_INTERRUPTED;
  else if (has_deadline_ && std::chrono::steady_clock::now() >= deadline_) status_ = PMR_TIME_LIMIT;
  return status_;
}

void CheckStop::poll() {
  if (status_now() != 0) throw CheckStopped{status_};
}

double CheckStop::seconds_left() const {
  if (!has_deadline_) return INFINITY;
  return std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count();
}

void CheckStop::note(const std::string& line) { model_.env().log(line); }

void end_before_overrun(CheckStop* stop, double seconds) {
  // Without a deadline seconds_left() is INFINITY, which no estimate exceeds.
  if (!stop || !(seconds > stop->seconds_left())) return;
  stop->note(cat("The convexity check of Q is foreseen to take ", std::round(seconds), " seconds at least, more ",
                 "than the time limit leaves: the solve ends at once\n"));
  throw CheckStopped{PMR_TIME_LIMIT};
}

KernelStop CheckStop::for_kernel() {
  KernelStop stop;
  // The kernel gets this object as a bare pointer, so it must outlive the kernel's run.
  stop.asked = [](void* self) { return static_cast<CheckStop*>(self)->status_now() != 0; };
  stop.data = this;
  return stop;
}

std::unique_ptr<double[]> zeroed_square(int m, CheckStop* stop) {
  std::unique_ptr<double[]> a(new double[static_cast<size_t>(m) * m]);
  for (int c = 0; c < m; ++c) {
    // Asks first at column 255, so smaller matrices are zeroed without a question.
    if (c % 256 == 255) poll(stop);
    std::fill_n(a.get() + static_cast<size_t>(c) * m, m, 0.0);
  }
  return a;
}

void CheckStop::throw_if_fired(const KernelStop& stop) const {
  if (stop.fired) throw CheckStopped{status_};
}

}  // namespace pelmora::solve
