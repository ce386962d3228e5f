#include "model/solving/solve_interrupts.h"

#include "model/solving/interpreter_lock.h"

#include <pelmora_c.h>

namespace rv {
namespace {

thread_local InterruptWatch* innermost = nullptr;

// Whether this thread is the interpreter's main thread, the only one that
// runs signal handlers (lock held).
bool on_main_thread() {
  py::object threading = checked(PyImport_ImportModule("threading"));
  py::object main = checked(PyObject_CallMethodNoArgs(threading.ptr(), RV_STR("main_thread")));
  py::object ident = checked(PyObject_GetAttr(main.ptr(), RV_STR("ident")));
  unsigned long main_ident = PyLong_AsUnsignedLong(ident.ptr());
  if (main_ident == static_cast<unsigned long>(-1) && PyErr_Occurred()) throw PythonError{};
  return main_ident == PyThread_get_thread_ident();
}

// The library's interrupt check: called on the thread that started an
// armed solve, with or without the lock.
int interrupt_check(void*) {
  InterruptWatch* watch = InterruptWatch::here();
  if (!watch) return 0;
  if (watch->caught()) return 1;
  // Elsewhere no handler would run: the lock is not worth taking.
  if (!watch->runs_handlers()) return 0;
  InterpreterLock lock;
  if (!lock) return 0;
  return watch->check() ? 1 : 0;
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

InterruptWatch* InterruptWatch::here() { return innermost; }

bool InterruptWatch::check() {
  if (caught()) return true;
  if (!runs_handlers() || PyErr_CheckSignals() == 0) return false;
  catch_pending();
  return true;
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
}

void InterruptWatch::raise_caught() {
  if (!caught()) return;
  PyErr_Restore(type_, value_, traceback_);
  type_ = value_ = traceback_ = nullptr;
  throw PythonError{};
}

void run_pending_handlers() {
  if (InterruptWatch* watch = InterruptWatch::here()) watch->check();
}

bool keep_interrupt() {
  InterruptWatch* watch = InterruptWatch::here();
  if (!watch || !PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) return false;
  watch->catch_pending();
  return true;
}

}  // namespace rv
