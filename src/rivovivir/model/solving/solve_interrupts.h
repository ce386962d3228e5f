// The interpreter's signal handlers during a solve. The interpreter runs
// them only on its main thread, between steps of its own, so a solve there
// would leave a pending signal, such as the KeyboardInterrupt of
// _thread.interrupt_main() or of a handler of the user's, unseen until it
// returned. A solve called on the main thread therefore runs on a thread of
// its own while the main thread waits, runs the pending handlers now and
// then and runs the solve's callbacks (solve_thread.h); an exception raised
// by a handler stops the solve as Ctrl-C does (the armed solve asks
// interrupt_check, which only reads a flag, so that the solve never waits
// for the interpreter lock), and the solving method raises it once the
// solve has returned.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

#include <atomic>

namespace rv {

// For one solve call on this thread (lock held); a solve inside a callback
// of another gets its own.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();  // drops an exception that was not raised
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Raises (as PythonError) the exception that stopped the solve, if any.
  void raise_caught();

  // Runs the pending signal handlers when this is the main thread and the
  // solve has not settled its answer; true when the solve is to stop (a
  // handler raised now or before).
  bool check();
  // For the solve's last look, on its thread, once its answer is known:
  // waits for handlers that are running, and from then on check() leaves
  // the pending ones to run once the solve call has returned. Whether the
  // solve is to stop.
  bool settle();
  // Keeps the pending exception as the one that stops the solve.
  void catch_pending();
  bool caught() const { return value_ != nullptr; }
  // Whether the solve is to stop; read without the lock, from any thread.
  bool stopping() const { return stopping_.load(); }
  // Whether the solve call came on the main thread, where handlers run.
  bool runs_handlers() const { return main_thread_; }

  // The watch of the innermost solve call on this thread, or null.
  static InterruptWatch* here();
  // On a thread that runs the solve of `watch`'s call for the calling
  // thread: the watch of this thread from now on.
  static void adopt(InterruptWatch* watch);

 private:
  InterruptWatch* outer_;
  bool main_thread_;
  std::atomic<bool> stopping_{false};
  // Open, handlers running on the main thread, or the answer settled.
  enum Phase : int { kOpen, kHandling, kSettled };
  std::atomic<int> phase_{kOpen};
  PyObject* type_ = nullptr;  // owned: the exception kept, if any
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

// Notes the interpreter's main thread, at start-up. Throws PythonError.
void remember_main_thread();

// After a solve call on the model of `self`, once known as `model`: when
// it was disposed meanwhile (by a signal handler or another thread), raises
// the exception a handler raised, else "Model has already been freed".
void raise_if_freed(PyObject* self, PMRmodel* model, InterruptWatch& interrupts);

// In a trampoline, before Python code runs: the handlers of pending
// signals run here rather than inside that code (lock held).
void run_pending_handlers();

// In a trampoline whose Python code raised (the exception pending): a
// KeyboardInterrupt or SystemExit (as a signal handler raises them inside
// the callback, or a solve inside it that they stopped) on the thread of a
// solve call stops that solve and is kept for it (true); anything else is
// left pending (false).
bool keep_interrupt();

}  // namespace rv
