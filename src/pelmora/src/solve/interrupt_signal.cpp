#include "solve/interrupt_signal.h"

#include <atomic>
#include <csignal>
#include <mutex>

#include "pelmora_c.h"

namespace pelmora::solve {
namespace {

std::atomic<unsigned> interrupts{0};  // lock-free, so the handler may touch it
static_assert(std::atomic<unsigned>::is_always_lock_free);

// Often enough to stop within a blink, seldom enough to cost nothing even
// when the check has to wait for a lock of the host's.
constexpr std::chrono::milliseconds kHostPollInterval{100};

struct HostCheck {
  std::mutex lock;
  PMRinterruptcheck check = nullptr;
  void* usrdata = nullptr;
};

HostCheck& host_check() {
  static HostCheck* state = new HostCheck();  // never destroyed: solves may outlive statics
  return *state;
}

bool host_asks_to_stop() {
  HostCheck& h = host_check();
  PMRinterruptcheck check;
  void* usrdata;
  {
    std::lock_guard<std::mutex> g(h.lock);
    check = h.check;
    usrdata = h.usrdata;
  }
  return check && check(usrdata) != 0;
}

extern "C" void on_interrupt(int) { interrupts.fetch_add(1); }

struct Installed {
  std::mutex lock;
  int watches = 0;
  bool ignored = false;  // SIGINT was ignored when the first watch began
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
    // A process that ignores SIGINT (started in the background, under
    // nohup) keeps ignoring it: its solves are left alone.
    struct sigaction current {};
    s.ignored = sigaction(SIGINT, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
                current.sa_handler == SIG_IGN;
    if (s.ignored) return;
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
  if (--s.watches != 0 || s.ignored) return;
  // A disposition set meanwhile (by a handler of the host's, say) stands:
  // only the library's own handler is taken down.
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
      current.sa_handler == on_interrupt)
    sigaction(SIGINT, &s.previous, nullptr);
}

bool SignalWatch::fired() const { return armed_ && (interrupts.load() != start_ || host_stop_.load()); }

void SignalWatch::poll_host() {
  if (!armed_ || host_stop_.load()) return;
  auto now = std::chrono::steady_clock::now();
  if (now < next_poll_) return;
  next_poll_ = now + kHostPollInterval;
  if (host_asks_to_stop()) host_stop_ = true;
}

void set_interrupt_check(PMRinterruptcheck check, void* usrdata) {
  HostCheck& h = host_check();
  std::lock_guard<std::mutex> g(h.lock);
  h.check = check;
  h.usrdata = usrdata;
}

}  // namespace pelmora::solve
