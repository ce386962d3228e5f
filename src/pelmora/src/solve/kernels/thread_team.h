// A few threads that take part in one numerical task after another with
// the thread that made them (the dense convexity test's updates), for the
// length of that one computation. No signal reaches them: the solve's
// interrupt handling stays with the threads that had it.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cxxabi.h>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora::solve {

class ThreadTeam {
 public:
  // Starts up to `helpers` threads; fewer where the system has no more to give.
  explicit ThreadTeam(int helpers) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      for (int i = 0; i < helpers; ++i) threads_.emplace_back(&ThreadTeam::serve, this, i + 1);
    } catch (const std::system_error&) {
      // No more threads: the team works with those it has.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  ~ThreadTeam() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      ending_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // The members: the helpers and the caller.
  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs task(member) for every member, the caller as member 0, and returns
  // once all have ended; the first exception of a helper is raised here.
  void run(const std::function<void(int)>& task) {
    task_ = &task;
    failure_ = nullptr;
    pending_.store(static_cast<int>(threads_.size()));
    {
      std::lock_guard<std::mutex> hold(mutex_);
      round_.fetch_add(1);
    }
    wake_.notify_all();
    std::exception_ptr own;
    try {
      task(0);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      own = std::current_exception();
    }
    if (!spin_until([this] { return pending_.load() == 0; })) {
      std::unique_lock<std::mutex> hold(mutex_);
      done_.wait(hold, [this] { return pending_.load() == 0; });
    }
    task_ = nullptr;
    if (own) std::rethrow_exception(own);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Tasks follow one another within a fraction of a millisecond: a member
  // waits that long awake before it sleeps (a sleeper takes longer to wake).
  static constexpr int kSpins = 20000;

  template <class Ready>
  static bool spin_until(Ready ready) {
    for (int i = 0; i < kSpins; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    return ready();
  }

  void serve(int member) {
    long seen = 0;
    for (;;) {
      auto called = [&] { return ending_.load() || round_.load() != seen; };
      if (!spin_until(called)) {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, called);
      }
      if (ending_.load()) return;
      seen = round_.load();
      std::exception_ptr failed;
      try {
        (*task_)(member);
      } catch (abi::__forced_unwind&) {
        throw;
      } catch (...) {
        failed = std::current_exception();
      }
      if (failed) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!failure_) failure_ = failed;
      }
      if (pending_.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> hold(mutex_);
        done_.notify_one();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* task_ = nullptr;
  std::atomic<long> round_{0};
  std::atomic<int> pending_{0};
  std::atomic<bool> ending_{false};
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace pelmora::solve
