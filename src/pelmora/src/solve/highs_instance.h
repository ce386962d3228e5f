// One HiGHS instance through HiGHS's C API: made for one solve, used and
// destroyed by the thread that runs that solve. A solve's own instance is
// made at its first use: a solve that HiGHS takes no part in (the conic
// method's) spends nothing on it. Every HiGHS call that can fail
// goes through check(), which turns an error status into a Failure carrying
// HiGHS's own last message.
//
// HiGHS must not destroy an instance while Highs_run is active on the same
// thread (a solve started from a callback is nested in another): such an
// instance is kept until the outermost run on the thread has returned.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "solve/highs_units.h"

namespace pelmora::solve {

class HighsInstance {
 public:
  HighsInstance();
  // Made at the first get(), then handed to `prepare` (options, callbacks).
  explicit HighsInstance(std::function<void(HighsInstance&)> prepare);
  ~HighsInstance();
  HighsInstance(const HighsInstance&) = delete;
  HighsInstance& operator=(const HighsInstance&) = delete;

  void* get() const {
    if (!highs_) make();
    return highs_;
  }
  bool made() const { return highs_ != nullptr; }
  // Trades instances (their last messages and units) with `other`.
  void swap(HighsInstance& other) noexcept {
    std::swap(highs_, other.highs_);
    std::swap(prepare_, other.prepare_);
    last_problem_.swap(other.last_problem_);
    std::swap(units, other.units);
  }

  // The units of the model it holds (solve/highs_units.h): what passes
  // between the library and HiGHS is converted by them.
  HighsUnits units;

  // Runs body (a call of Highs_run or of a HiGHS call that solves) as a run
  // on this thread, and returns its status.
  template <class Body>
  int as_run(Body&& body) {
    void* h = get();
    RunOnThread scope;
    return body(h);
  }

  // Held for a whole solve on its thread, asked for `threads` (the Threads
  // parameter): HiGHS's worker threads, started by its first run, serve all
  // its runs and stay for the thread's next solves of the same count, rather
  // than ending with each run (starting them took about 1 ms a run, more
  // than a small MIP's search). A solve of another count ends them first.
  struct SolveOnThread {
    explicit SolveOnThread(int threads);
    ~SolveOnThread();
    SolveOnThread(const SolveOnThread&) = delete;
    SolveOnThread& operator=(const SolveOnThread&) = delete;
  };

  // Ends the worker threads the calling thread keeps for its next solves
  // (they start again with the next one); nothing inside a run or a solve.
  static void release_kept_threads();

  // Accepts ok and warning; an error status throws PMR_ERROR_INTERNAL (or
  // `code`) with the call's name and the last warning or error HiGHS logged.
  void check(int status, const char* call, int code = 0) const;

  // Keeps a warning or error line of HiGHS's log for check()'s messages.
  void note_log(int log_type, std::string_view text);
  void forget_log() { last_problem_.clear(); }

  // Option setters that check the status.
  void set_bool(const char* option, bool value);
  void set_int(const char* option, int value);
  void set_double(const char* option, double value);
  void set_string(const char* option, const char* value);

 private:
  struct RunOnThread {  // counts the runs active on this thread
    RunOnThread();
    ~RunOnThread();
  };
  void make() const;
  mutable void* highs_ = nullptr;
  mutable std::function<void(HighsInstance&)> prepare_;
  std::string last_problem_;
};

}  // namespace pelmora::solve
