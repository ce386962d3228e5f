// Ctrl-C during a solve: PMRsetsignal arms it for the next solve of a model,
// which then catches SIGINT until it returns and puts the previous handler
// back (unless the host set another one meanwhile). Solves on several
// threads share one handler. A SIGINT that the process ignores stays
// ignored.
//
// A host whose solving calls do work of their own before the solve (the
// model brought up to date, a callback installed, the solve handed to
// another thread) holds Ctrl-C from the start of such a call
// (PMRbeginsignalwatch .. PMRendsignalwatch on the calling thread): the
// handler is the library's from then on, and a solve armed meanwhile on that
// thread counts every SIGINT since the hold began, so that one that came
// before the solve stops it as soon as it starts.
//
// A host with signal handling of its own (an interpreter, whose handlers run
// only when it gets the chance) gives a check through PMRsetinterruptcheck:
// an armed solve asks it now and then on the thread that started the solve,
// and stops as for Ctrl-C when it answers nonzero.
#pragma once

#include <atomic>
#include <chrono>

#include "model/solve_hooks.h"
#include "pelmora_c.h"

namespace pelmora::solve {

// PMRsetinterruptcheck: the host's check from now on (null: none).
void set_interrupt_check(PMRinterruptcheck check, void* usrdata);

// PMRbeginsignalwatch and PMRendsignalwatch: Ctrl-C held for the calling
// thread's solving call, in nested pairs.
void begin_signal_hold();
void end_signal_hold();

// PMRsetsignal: the arm of a solve about to be asked for on this thread,
// counting from the start of the thread's innermost hold, or from now.
SignalArm arm_here();

// At the end of a solve armed by `arm`, on the thread that started it, once
// its answer is known: whether Ctrl-C came since the arm or the host's check,
// asked as the last one, asks for a stop.
bool stopped_at_the_end(SignalArm arm);

class SignalWatch {
 public:
  explicit SignalWatch(SignalArm arm);  // installs the handler when armed
  ~SignalWatch();                       // restores the previous one
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether Ctrl-C arrived since the arm's count, or the host's check asked
  // for a stop since this watch began (always false unarmed).
  bool fired() const;
  // The count of SIGINTs it counts from.
  unsigned since() const { return start_; }

  // Asks the host's check, when there is one and the last time was a while
  // ago, or whatever the time when `now`. Only on the thread that started
  // the solve.
  void poll_host(bool now = false);

 private:
  bool armed_;
  unsigned start_;
  std::atomic<bool> host_stop_{false};
  std::chrono::steady_clock::time_point next_poll_{};
};

}  // namespace pelmora::solve
