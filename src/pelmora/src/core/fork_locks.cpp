#include "core/fork_locks.h"

#include <pthread.h>

#include <climits>
#include <new>
#include <thread>

namespace pelmora {
namespace {

constexpr int kRanks = static_cast<int>(ForkRank::Count);

struct Held {
  std::mutex* lock = nullptr;
  void (*in_child)() = nullptr;
};

// The locks held across a fork, by rank. Its own lock is taken first, so
// that no lock joins the table during a fork.
struct Table {
  std::mutex lock;
  Held held[kRanks];
};

Table& table() {
  static Table* t = new Table();  // never destroyed: a fork may come during exit
  return *t;
}

std::atomic<unsigned> forks{0};

void take_all() {
  Table& t = table();
  t.lock.lock();
  for (Held& h : t.held)
    if (h.lock) h.lock->lock();
}

void give_all_back(Table& t) {
  for (int k = kRanks - 1; k >= 0; --k)
    if (t.held[k].lock) t.held[k].lock->unlock();
  t.lock.unlock();
}

void in_parent() { give_all_back(table()); }

// The thread that forked holds every lock: they are free once it gives them
// back, and the child's own handlers may take any of them.
void in_child() {
  forks.fetch_add(1, std::memory_order_release);
  Table& t = table();
  give_all_back(t);
  for (Held& h : t.held)
    if (h.in_child) h.in_child();
}

constexpr unsigned kRenewing = UINT_MAX;

}  // namespace

void hold_across_fork(ForkRank rank, std::mutex& lock, void (*in_child_fn)()) {
  static const int handlers = pthread_atfork(take_all, in_parent, in_child);
  (void)handlers;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  Held& h = t.held[static_cast<int>(rank)];
  h.lock = &lock;
  h.in_child = in_child_fn;
}

unsigned forks_so_far() { return forks.load(std::memory_order_acquire); }

void ForkRenewedMutex::renew() {
  unsigned now = forks_so_far();
  for (;;) {
    unsigned seen = generation_.load(std::memory_order_acquire);
    if (seen == now) return;
    if (seen != kRenewing && generation_.compare_exchange_weak(seen, kRenewing, std::memory_order_acquire)) {
      // A std::mutex cannot be assigned: a new one takes the old one's place.
      new (&lock_) std::mutex();
      generation_.store(now, std::memory_order_release);
      return;
    }
    std::this_thread::yield();  // another thread of the child renews it
  }
}

}  // namespace pelmora
