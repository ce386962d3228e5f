// The library's locks across fork(). A child of fork() has only the thread
// that forked: a lock that any other thread held at that moment would stay
// held there for good, and the child's first call that takes it would wait
// for ever.
//
// Process-wide locks (the handle registry, the live callback contexts, ...)
// are held across every fork by the thread that forks, all through one
// handler that takes them in one fixed order, outer locks first, so that it
// never waits for a thread that waits for it. What they guard stays whole
// in the child, where each may then put right what the threads it lacks
// left under way.
//
// The locks of one solve's or one result's own state (ForkRenewedMutex)
// cannot be known to that handler; none is held where the program's own
// code runs, so the thread that forks holds none of them, and a child
// renews each at its first use there.
#pragma once

#include <atomic>
#include <mutex>

namespace pelmora {

// The process-wide locks in the order they are taken before a fork. A lock
// is held while one of a later rank is taken, never the other way round.
enum class ForkRank : int {
  BatchService,       // the embedded batch service (frees its jobs' models under it)
  BatchRegistration,  // the batch service registered through the C table
  Handles,            // the handle registry
  SignalWatches,      // the solves that watch for Ctrl-C
  InterruptCheck,     // the host's interrupt check
  CallbackContexts,   // the live callback contexts
  KernelChoice,       // the choice (and load) of the kernels' build (takes no other lock)
  ScipLoad,           // the load of libscip (takes no other lock)
  Count
};

// Has `lock`, the process-wide lock of `rank`, held across every fork()
// from now on. In the child, once all of them are free again, in_child()
// (when given) runs on the thread that forked.
void hold_across_fork(ForkRank rank, std::mutex& lock, void (*in_child)() = nullptr);

// Forks that led to this process, counted as the child's handler ran.
unsigned forks_so_far();

// What `slot` holds, made by make() at the first call in the process under
// `lock`, a process-wide lock held across every fork(): a fork waits for the
// making (a library's load) to end, and a child never finds it half done,
// nor a static's initialisation that a thread it lacks had under way.
template <class T, class Make>
const T* made_once(std::atomic<const T*>& slot, std::mutex& lock, Make make) {
  const T* done = slot.load(std::memory_order_acquire);
  if (done) return done;
  std::lock_guard<std::mutex> g(lock);
  done = slot.load(std::memory_order_acquire);
  if (!done) {
    done = make();
    slot.store(done, std::memory_order_release);
  }
  return done;
}

// A mutex of one object's own state, taken by the threads working on it.
// The thread that forks never holds one; in a child, its first use makes it
// anew, so that it is not held by a thread the child lacks. What it guards
// is left as that thread left it: such objects belong to solves that the
// child does not go back to, or that go on there on the thread that forked.
class ForkRenewedMutex {
 public:
  ForkRenewedMutex() : generation_(forks_so_far()) {}
  ForkRenewedMutex(const ForkRenewedMutex&) = delete;
  ForkRenewedMutex& operator=(const ForkRenewedMutex&) = delete;

  void lock() {
    renew_after_fork();
    lock_.lock();
  }
  bool try_lock() {
    renew_after_fork();
    return lock_.try_lock();
  }
  void unlock() { lock_.unlock(); }

 private:
  void renew_after_fork() {
    if (generation_.load(std::memory_order_acquire) != forks_so_far()) renew();
  }
  void renew();

  std::mutex lock_;
  std::atomic<unsigned> generation_;  // the process lock_ was made for
};

}  // namespace pelmora
