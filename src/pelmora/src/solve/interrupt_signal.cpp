#include "solve/interrupt_signal.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/fork_locks.h"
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
const bool kCheckHeldAcrossFork = (hold_across_fork(ForkRank::InterruptCheck, host_check().lock), true);

bool host_asks_to_stop(bool last) {
  HostCheck& h = host_check();
  PMRinterruptcheck check;
  void* usrdata;
  {
    std::lock_guard<std::mutex> g(h.lock);
    check = h.check;
    usrdata = h.usrdata;
  }
  return check && check(usrdata, last ? 1 : 0) != 0;
}

extern "C" void on_interrupt(int) { interrupts.fetch_add(1); }

struct Installed {
  std::mutex lock;
  std::vector<std::thread::id> watchers;  // the thread of each armed watch
  bool ignored = false;  // SIGINT was ignored when the first watch began
  struct sigaction previous;
};

Installed& installed() {
  static Installed* state = new Installed();
  return *state;
}

// Takes the library's handler down once no watch is left, unless the host
// set another disposition meanwhile. Lock held.
void uninstall_when_unwatched(Installed& s) {
  if (!s.watchers.empty() || s.ignored) return;
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
      current.sa_handler == on_interrupt)
    sigaction(SIGINT, &s.previous, nullptr);
}

// A child of fork() keeps only the watches of the thread that forked: the
// solves of the others have no thread there, and Ctrl-C is the child's own
// again when none is left.
void drop_other_threads_watches_in_child() {
  Installed& s = installed();
  std::lock_guard<std::mutex> g(s.lock);
  std::thread::id self = std::this_thread::get_id();
  s.watchers.erase(std::remove_if(s.watchers.begin(), s.watchers.end(), [&](std::thread::id t) { return t != self; }),
                   s.watchers.end());
  uninstall_when_unwatched(s);
}
const bool kWatchesHeldAcrossFork =
    (hold_across_fork(ForkRank::SignalWatches, installed().lock, drop_other_threads_watches_in_child), true);

// The holds of this thread's solving calls, the innermost last: each an
// armed watch of its own, which keeps the handler installed while it lasts.
thread_local std::vector<std::unique_ptr<SignalWatch>> holds;

}  // namespace

void begin_signal_hold() {
  try {
    holds.push_back(std::make_unique<SignalWatch>(SignalArm{true, interrupts.load()}));
  } catch (const std::exception&) {
    // Out of memory: no hold; a solve armed meanwhile counts from its arm.
  }
}

void end_signal_hold() {
  if (!holds.empty()) holds.pop_back();
}

SignalArm arm_here() { return {true, holds.empty() ? interrupts.load() : holds.back()->since()}; }

SignalWatch::SignalWatch(SignalArm arm) : armed_(arm.armed), start_(arm.since) {
  if (!armed_) return;
  Installed& s = installed();
  std::lock_guard<std::mutex> g(s.lock);
  s.watchers.push_back(std::this_thread::get_id());
  if (s.watchers.size() == 1) {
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
  auto mine = std::find(s.watchers.begin(), s.watchers.end(), std::this_thread::get_id());
  if (mine == s.watchers.end()) return;  // a watch ends on the thread that began it
  s.watchers.erase(mine);
  uninstall_when_unwatched(s);
}

bool SignalWatch::fired() const { return armed_ && (interrupts.load() != start_ || host_stop_.load()); }

void SignalWatch::poll_host(bool now) {
  if (!armed_ || host_stop_.load()) return;
  auto time = std::chrono::steady_clock::now();
  if (!now && time < next_poll_) return;
  next_poll_ = time + kHostPollInterval;
  if (host_asks_to_stop(false)) host_stop_ = true;
}

bool stopped_at_the_end(SignalArm arm) {
  if (!arm.armed) return false;
  bool host = host_asks_to_stop(true);  // asked whatever the count: the host settles here
  return host || interrupts.load() != arm.since;
}

void set_interrupt_check(PMRinterruptcheck check, void* usrdata) {
  HostCheck& h = host_check();
  std::lock_guard<std::mutex> g(h.lock);
  h.check = check;
  h.usrdata = usrdata;
}

}  // namespace pelmora::solve
