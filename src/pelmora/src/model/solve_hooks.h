// What a model keeps for solving: the user's solver callback and the state of
// a solve that is running on it. A model being solved is used by that solve's
// thread (and by threads inside its callbacks) only; everyone else is refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <thread>

#include "pelmora_c.h"

namespace pelmora {

// Ctrl-C armed for a solve: it stops the solve once the count of SIGINTs
// (solve/interrupt_signal.h) has moved from `since`, its value when the
// solve was armed or when the host began to hold Ctrl-C for it; a SIGINT
// that came before the solve began stops it as it begins.
struct SignalArm {
  bool armed = false;
  unsigned since = 0;
};

struct SolverCallback {
  PMRcallback function = nullptr;
  void* usrdata = nullptr;
  void* handle = nullptr;  // the model pointer handed back to the callback
};

class SolveHooks {
 public:
  SolverCallback callback;
  // Set by whoever gave the solve up (an aborted batch job): unlike a
  // terminate request, a solve that begins never forgets it.
  std::atomic<bool> abandoned{false};
  bool free_when_solved = false;          // freed while being solved
  int solves_running = 0;                 // solves through the C interface (registry lock)

  // Ctrl-C stops the next solve (PMRsetsignal, or a solve for the models
  // it solves on the way) as `arm` says; the solve that begins takes the arm
  // (the one after it is not armed), from any thread.
  void arm_signal(SignalArm arm) {
    signal_arm_.store(arm.armed ? kArmed | arm.since : 0);
  }
  SignalArm take_signal_arm() {
    uint64_t arm = signal_arm_.exchange(0);
    return {(arm & kArmed) != 0, static_cast<unsigned>(arm)};
  }

  bool solving() const { return solver_.load() != std::thread::id(); }
  // True on the solving thread and on threads running one of its callbacks.
  bool usable_here() const;

  // Marks the solve of `model` on this thread (a scope object sets and clears it).
  void begin() { solver_.store(std::this_thread::get_id()); }
  void end() { solver_.store(std::thread::id()); }

  // Keeps the model to this thread for a whole solve call, the steps before
  // and after the solve included (run_solve): false when it is kept already.
  bool reserve() {
    std::thread::id none;
    return caller_.compare_exchange_strong(none, std::this_thread::get_id());
  }
  void release() { caller_.store(std::thread::id()); }

  // In a child of fork(), which has only the thread that forked: whether a
  // solve of the model ran on another thread, which the child lacks.
  bool orphaned_here() const {
    std::thread::id self = std::this_thread::get_id(), solver = solver_.load(), caller = caller_.load();
    return (solves_running > 0 || solver != std::thread::id()) && solver != self && caller != self;
  }
  // Forgets such a solve: the model is no longer being solved.
  void forget_orphaned_solve() {
    solver_.store(std::thread::id());
    caller_.store(std::thread::id());
    solves_running = 0;
  }

 private:
  static constexpr uint64_t kArmed = uint64_t{1} << 32;
  std::atomic<uint64_t> signal_arm_{0};  // kArmed | since, or 0: one word, for one atomic take
  std::atomic<std::thread::id> solver_{};
  std::atomic<std::thread::id> caller_{};
};

// Marks the calling thread as running a callback of `hooks`' solve while alive.
class InsideCallback {
 public:
  explicit InsideCallback(const SolveHooks* hooks);
  ~InsideCallback();
  InsideCallback(const InsideCallback&) = delete;
  InsideCallback& operator=(const InsideCallback&) = delete;
  static bool active(const SolveHooks* hooks);
};

inline bool SolveHooks::usable_here() const {
  std::thread::id self = std::this_thread::get_id();
  for (std::thread::id t : {solver_.load(), caller_.load()})
    if (t != std::thread::id() && t != self && !InsideCallback::active(this)) return false;
  return true;
}

}  // namespace pelmora
