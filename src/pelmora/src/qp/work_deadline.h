// A deadline in the solving thread's own seconds of work (its processor
// time), for the proximal runs that go first (qp/again.h): on a machine
// shared with other work the clock runs on while the thread waits for a
// processor, and a deadline by the clock handed over before the runs had
// done their second's work (at a load of 3 per processor, the QP of 3000
// columns they solve in 0.6 s went on to PIQP). The processor seconds of
// a thread also tell the pace of ProxQP's slices (qp/proxqp/slices.h).
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>

namespace pelmora::solve {

// The calling thread's processor seconds so far.
inline double thread_work_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The process's processor seconds so far (of all its threads).
inline double process_work_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

class WorkDeadline {
 public:
  explicit WorkDeadline(double seconds)
      : start_work_(thread_work_seconds()), start_(Clock::now()), end_work_(start_work_ + seconds) {}
  bool passed() const { return thread_work_seconds() >= end_work_; }
  // A deadline `seconds` of work from now, whose share of a processor is
  // told from `before`'s start on (the runs' after the LP they start from).
  WorkDeadline(double seconds, const WorkDeadline& before)
      : start_work_(before.start_work_), start_(before.start_), end_work_(thread_work_seconds() + seconds) {}
  // The clock's seconds that the work left takes at the share of a
  // processor the thread has had since the start (all of one until that
  // can be told).
  double clock_seconds_left() const {
    double work = thread_work_seconds(), left = std::max(0.0, end_work_ - work);
    double clock = std::chrono::duration<double>(Clock::now() - start_).count();
    double share = clock > kLeastToTell ? std::clamp((work - start_work_) / clock, kLeastShare, 1.0) : 1.0;
    return left / share;
  }

 private:
  using Clock = std::chrono::steady_clock;
  // The clock's seconds before the share is told; the least share taken
  // (a thread starved of more waits no longer than that allows).
  static constexpr double kLeastToTell = 0.05, kLeastShare = 0.1;
  double start_work_;
  Clock::time_point start_;
  double end_work_;
};

}  // namespace pelmora::solve
