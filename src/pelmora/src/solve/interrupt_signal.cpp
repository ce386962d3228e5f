#include "solve/interrupt_signal.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace pelmora::solve {
namespace {

std::atomic<unsigned> interrupts{0};  // lock-free, so the handler may touch it
static_assert(std::atomic<unsigned>::is_always_lock_free);

extern "C" void on_interrupt(int) { interrupts.fetch_add(1); }

struct Installed {
  std::mutex lock;
  int watches = 0;
  struct sigaction previous;
};

Installed& installed() {
  static Installed* state = new Installed();
  return *state;
}

}  // namespace

SignalWatch::SignalWatch(bool armed) : armed_(armed), start_(interrupts.load()) {
  if (!armed_) return;
  Installed& s = installed();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.watches++ == 0) {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    action.sa_flags = SA_RESTART;  // HiGHS's threads should not see interrupted system calls
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &s.previous);
  }
}

SignalWatch::~SignalWatch() {
  if (!armed_) return;
  Installed& s = installed();
  std::lock_guard<std::mutex> g(s.lock);
  if (--s.watches == 0) sigaction(SIGINT, &s.previous, nullptr);
}

bool SignalWatch::fired() const { return armed_ && interrupts.load() != start_; }

}  // namespace pelmora::solve
