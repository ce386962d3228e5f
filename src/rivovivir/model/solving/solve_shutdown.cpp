#include "model/solving/solve_shutdown.h"

#include "core/extern.h"
#include "module/errors.h"
#include "model/solving/solve_thread.h"
#include "model/solving/interpreter_lock.h"
#include "module/api.h"
#include "module/module_calls.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace rv {
namespace {

std::atomic<bool> exiting{false};

// Never destroyed: threads may still use it while the process ends.
struct RunningSolves {
  std::mutex lock;
  std::condition_variable done;
  std::vector<PMRmodel*> models;
};

RunningSolves* running_now = new RunningSolves();

RunningSolves& running() { return *running_now; }

// The child of a fork runs none of its parent's solves (and its lock may
// have been held by a thread that is not there).
void forget_running_solves() { running_now = new RunningSolves(); }
const int kForkHandler = pthread_atfork(nullptr, nullptr, forget_running_solves);

// Counts one solve as running while alive; also left by the unwinding of
// a thread that the interpreter ends.
class RunningSolve {
 public:
  explicit RunningSolve(PMRmodel* model) : model_(model) {
    std::lock_guard<std::mutex> g(running().lock);
    running().models.push_back(model_);
  }
  ~RunningSolve() {
    RunningSolves& r = running();
    {
      std::lock_guard<std::mutex> g(r.lock);
      auto it = std::find(r.models.begin(), r.models.end(), model_);
      if (it != r.models.end()) r.models.erase(it);
    }
    r.done.notify_all();
  }
  RunningSolve(const RunningSolve&) = delete;
  RunningSolve& operator=(const RunningSolve&) = delete;

 private:
  PMRmodel* model_;
};

}  // namespace

bool interpreter_exiting() { return exiting.load(); }

void mark_interpreter_exiting() { exiting = true; }

SolveResult solve_unlocked(PMRmodel* model, const std::function<int()>& call) {
  SolveResult result;
  auto solve = [&] {
    result.rc = call();
    if (result.rc) result.message = PMRgetmerrormsg(model);
  };
  // Once the interpreter is exiting, the lock stays with this thread, which
  // runs the callbacks itself.
  bool keep_lock = interpreter_exiting();
  // Left after the lock is back, so that the exit hook goes on only when
  // no thread will ask for the lock on its way out of a solve.
  std::optional<RunningSolve> counted;
  if (!keep_lock) counted.emplace(model);
  result.forked = !solve_on_solving_thread(model, InterruptWatch::here(), keep_lock, solve);
  return result;
}

void raise_if_forked(const SolveResult& result) {
  if (result.forked) raise_forked_solve();
}

void raise_solve_failure(const SolveResult& result, PyObject* owner) {
  py::object text = library_text(result.message.c_str());
  if (!owner) throw PelmoraException(result.rc, text);
  raise_pelmora_error(result.rc, owner);
  // The owner's text, read on this thread, may be an older failure of its
  // own: the solve's is the one it carries.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value && PyObject_SetAttr(value, RV_STR("message"), text.ptr()) < 0) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    throw PythonError{};
  }
  PyErr_Restore(type, value, traceback);
  throw PythonError{};
}

void stop_running_solves() {
  mark_interpreter_exiting();
  close_module_calls();
  RunningSolves& r = running();
  // A solving thread is inside a module call too; the others finish theirs
  // while the lock is released here.
  while (other_module_calls()) {
    Py_BEGIN_ALLOW_THREADS
    {
      std::unique_lock<std::mutex> g(r.lock);
      // Asked again and again: a solve forgets a request made just before it began.
      for (PMRmodel* model : r.models) PMRterminate(model);
      r.done.wait_for(g, std::chrono::milliseconds(20));
    }
    Py_END_ALLOW_THREADS
  }
}

}  // namespace rv
