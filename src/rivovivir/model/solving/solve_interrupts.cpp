#include "model/solving/solve_interrupts.h"

#include "elements/handle_kinds.h"
#include "model/fields.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace rv {
namespace {

thread_local InterruptWatch* innermost = nullptr;

// The interpreter's main thread, the only one that runs signal handlers:
// noted at start-up (nothing can be imported once the interpreter ends),
// and in a forked child the thread that forked, as the interpreter has it.
unsigned long main_ident = 0;
void note_forking_thread() { main_ident = PyThread_get_thread_ident(); }
const int kForkHandler = pthread_atfork(nullptr, nullptr, note_forking_thread);

bool on_main_thread() { return main_ident == PyThread_get_thread_ident(); }

// The library's interrupt check: called on the thread that runs an armed
// solve, with or without the lock. It never waits for the lock: the
// handlers run on the main thread (solve_thread.h), which sets the flag.
// The last check waits for handlers running meanwhile, so that a handler
// that raised during the solve has stopped it.
int interrupt_check(void*, int last) {
  InterruptWatch* watch = InterruptWatch::here();
  if (!watch) return 0;
  return (last ? watch->settle() : watch->stopping()) ? 1 : 0;
}

}  // namespace

InterruptWatch::InterruptWatch() : outer_(innermost), main_thread_(on_main_thread()) {
  // Given again each time: whoever else set a check in this process
  // meanwhile does not leave the module's solves without theirs.
  PMRsetinterruptcheck(&interrupt_check, nullptr);
  innermost = this;
}

InterruptWatch::~InterruptWatch() {
  innermost = outer_;
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
}

void remember_main_thread() {
  py::object threading = checked(PyImport_ImportModule("threading"));
  py::object main = checked(PyObject_CallMethodNoArgs(threading.ptr(), RV_STR("main_thread")));
  py::object ident = checked(PyObject_GetAttr(main.ptr(), RV_STR("ident")));
  unsigned long value = PyLong_AsUnsignedLong(ident.ptr());
  if (value == static_cast<unsigned long>(-1) && PyErr_Occurred()) throw PythonError{};
  main_ident = value;
}

InterruptWatch* InterruptWatch::here() { return innermost; }

void InterruptWatch::adopt(InterruptWatch* watch) { innermost = watch; }

bool InterruptWatch::check() {
  if (caught()) return true;
  if (!runs_handlers()) return false;
  int open = kOpen;
  if (!phase_.compare_exchange_strong(open, kHandling)) return false;  // settled
  bool raised = PyErr_CheckSignals() != 0;
  if (raised) catch_pending();
  phase_.store(kOpen);
  return raised;
}

bool InterruptWatch::settle() {
  for (;;) {
    int open = kOpen;
    if (phase_.compare_exchange_weak(open, kSettled) || open == kSettled) break;
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // a handler is running
  }
  return stopping();
}

void InterruptWatch::catch_pending() {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (caught()) {
    // The solve is stopping already; the first exception is the one raised.
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return;
  }
  PyErr_NormalizeException(&type, &value, &traceback);
  type_ = type;
  value_ = value;
  traceback_ = traceback;
  stopping_ = true;
}

void InterruptWatch::raise_caught() {
  if (!caught()) return;
  PyErr_Restore(type_, value_, traceback_);
  type_ = value_ = traceback_ = nullptr;
  throw PythonError{};
}

void raise_if_freed(PyObject* self, PMRmodel* model, InterruptWatch& interrupts) {
  if (model_of_handle(get_field(self, ModelField::cmodel).ptr()) == model) return;
  interrupts.raise_caught();
  raise_model_freed();
}

void run_pending_handlers() {
  if (InterruptWatch* watch = InterruptWatch::here()) watch->check();
}

bool keep_interrupt() {
  InterruptWatch* watch = InterruptWatch::here();
  if (!watch || !(PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) || PyErr_ExceptionMatches(PyExc_SystemExit)))
    return false;
  watch->catch_pending();
  return true;
}

}  // namespace rv
