// Ctrl-C during a solve: PMRsetsignal arms it for the next solve of a model,
// which then catches SIGINT until it returns and puts the previous handler
// back (unless the host set another one meanwhile). Solves on several
// threads share one handler. A SIGINT that the process ignores stays
// ignored.
//
// A host with signal handling of its own (an interpreter, whose handlers run
// only when it gets the chance) gives a check through PMRsetinterruptcheck:
// an armed solve asks it now and then on the thread that started the solve,
// and stops as for Ctrl-C when it answers nonzero.
#pragma once

#include <atomic>
#include <chrono>

#include "pelmora_c.h"

namespace pelmora::solve {

// PMRsetinterruptcheck: the host's check from now on (null: none).
void set_interrupt_check(PMRinterruptcheck check, void* usrdata);

class SignalWatch {
 public:
  explicit SignalWatch(bool armed);  // installs the handler when armed
  ~SignalWatch();                    // restores the previous one
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether Ctrl-C arrived, or the host's check asked for a stop, since this
  // watch began (always false unarmed).
  bool fired() const;

  // Asks the host's check, when there is one and the last time was a while
  // ago. Only on the thread that started the solve.
  void poll_host();

 private:
  bool armed_;
  unsigned start_;
  std::atomic<bool> host_stop_{false};
  std::chrono::steady_clock::time_point next_poll_{};
};

}  // namespace pelmora::solve
