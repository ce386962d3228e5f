// A step of a QP solver that nothing interrupts (a factorisation of PIQP's
// KKT system may take minutes), run on a worker thread while the thread that
// runs the solver asks every few milliseconds whether to stop: a stop or the
// time limit is heeded while the step runs, not after it.
//
// The step cannot be cut: where the stop comes first, the worker is left to
// end it on its own. The step holds what it touches (its captures: the
// solver object and its inputs by shared_ptr) and lets go of them when it
// ends, so that nothing it reaches is freed under it, and the memory goes
// once it ends. Header-only: the kernels' library (solve/kernels/kernels.h)
// compiles it too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pelmora::solve {

// Runs `step` on a worker thread (here where no thread can be started) and
// calls `check` every `interval` seconds until it ends; its result, or its
// exception. Where `check` throws, that exception goes on at once and the
// worker ends the step by itself: `step` may reach only what it captured by
// value (shared_ptrs to what it works on).
inline bool step_beside(std::function<bool()> step, const std::function<void()>& check, double interval) {
  struct Shared {
    std::function<bool()> step;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false, result = false;
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  shared->step = std::move(step);
  std::thread worker;
  try {
    worker = std::thread([shared] {
      bool result = false;
      std::exception_ptr error;
      try {
        result = shared->step();
      } catch (...) {
        error = std::current_exception();
      }
      // What the step reached goes before the end is told: an abandoned
      // step frees the solver here, one waited for leaves it to its owner.
      shared->step = nullptr;
      std::lock_guard<std::mutex> g(shared->lock);
      shared->done = true;
      shared->result = result;
      shared->error = error;
      shared->ended.notify_all();
    });
  } catch (const std::system_error&) {
    return shared->step();  // no thread to be had: the step runs here, unwatched
  }
  auto wait = std::chrono::duration<double>(interval);
  std::unique_lock<std::mutex> g(shared->lock);
  while (!shared->ended.wait_for(g, wait, [&] { return shared->done; })) {
    g.unlock();
    try {
      check();
    } catch (...) {
      worker.detach();
      throw;
    }
    g.lock();
  }
  g.unlock();
  worker.join();
  if (shared->error) std::rethrow_exception(shared->error);
  return shared->result;
}

// As step_beside, but a step foreseen to take under `interval` seconds runs
// here: a stop waits no longer for it than for the next question to `check`,
// and a worker thread costs a small QP more than such a step (on a loaded
// machine the new thread waits up to milliseconds for a processor).
inline bool step_here_or_beside(double foreseen, std::function<bool()> step, const std::function<void()>& check,
                                double interval) {
  if (foreseen < interval) return step();
  return step_beside(std::move(step), check, interval);
}

}  // namespace pelmora::solve
