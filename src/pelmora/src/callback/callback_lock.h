// The lock a solve holds around each call of the user's callback: taken
// again by a callback inside it on the same thread. It knows its owner by
// the thread's id, which a thread that forks keeps in the child (a recursive
// mutex knows it by the system's id of the thread, which the child's thread
// does not have): a child forked inside a callback releases it as it
// returns, and its copy of the solve goes on. It is neither held across a
// fork nor renewed (core/fork_locks.h): the program's code runs under it,
// and a child forked there while another thread owned it lacks that
// thread, the solve's own, so it never takes the lock again.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace pelmora::callback {

class CallbackLock {
 public:
  void lock() {
    if (owner_.load() == std::this_thread::get_id()) {
      ++depth_;
      return;
    }
    lock_.lock();
    owner_ = std::this_thread::get_id();
    depth_ = 1;
  }
  void unlock() {
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
    lock_.unlock();
  }

 private:
  std::mutex lock_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // changed by the owner only
};

}  // namespace pelmora::callback
