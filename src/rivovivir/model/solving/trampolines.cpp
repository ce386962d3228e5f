#include "model/solving/trampolines.h"

#include "core/extern.h"
#include "core/handles.h"
#include "model/solving/callback_state.h"
#include "model/solving/interpreter_lock.h"
#include "model/solving/solve_interrupts.h"
#include "model/solving/solve_shutdown.h"
#include "model/solving/solve_thread.h"
#include "module/api.h"

#include <cstdint>

namespace rv {

namespace {

PyObject* note_exit(PyObject*, PyObject*) {
  mark_interpreter_exiting();
  Py_RETURN_NONE;
}

PyMethodDef exit_hook_def = {"_trampolines_exit", note_exit, METH_NOARGS, nullptr};

// Hands the exception of the current C++ catch block to sys.unraisablehook,
// which prints it with its traceback, naming the trampoline; a
// KeyboardInterrupt or SystemExit stops the solve of this thread instead,
// when there is one.
void report_unraisable(const char* trampoline) {
  set_error_from_current_exception();
  if (keep_interrupt()) return;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyObject* name = PyUnicode_FromString(trampoline);
  if (!name) PyErr_Clear();
  PyErr_Restore(type, value, tb);
  PyErr_WriteUnraisable(name);
  Py_XDECREF(name);
}

// The callback map entry of a model pointer: null when the map has no key
// for it (nothing is called then).
py::object mapped_model(void* model) {
  py::object map = global("__modelmap");
  py::object key = checked(PyLong_FromLongLong(static_cast<long long>(reinterpret_cast<intptr_t>(model))));
  if (PyDict_CheckExact(map.ptr())) {
    PyObject* entry = PyDict_GetItemWithError(map.ptr(), key.ptr());  // borrowed
    if (!entry && PyErr_Occurred()) throw PythonError{};
    return py::reinterpret_borrow<py::object>(entry);
  }
  int known = PySequence_Contains(map.ptr(), key.ptr());
  check(known);
  if (!known) return py::object();
  return checked(PyObject_GetItem(map.ptr(), key.ptr()));
}

void run_callback(void* model, void* cbdata, int where) {
  py::object solved = mapped_model(model);
  if (!solved) return;
  LiveCallbackData live(cbdata);
  py::object data = wrap_handle(cbdata);
  py::object code = checked(PyLong_FromLong(where));
  py::object wrapper = checked(PyObject_GetAttr(solved.ptr(), RV_STR("_callback")));
  PyObject* args[] = {wrapper.ptr(), solved.ptr(), data.ptr(), code.ptr()};
  checked(PyObject_VectorcallMethod(RV_STR("callback"), args, 4 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// One call of a user's callback, lock held: the pending handlers run first.
// Once an exception stops the solve (raised by a handler, or out of an
// earlier call), the user's code of that solve is over: the solve only
// winds down.
struct CallbackCall {
  void* model;
  void* cbdata;
  int where;
};

void call_back(void* arg) {
  auto& call = *static_cast<CallbackCall*>(arg);
  try {
    run_pending_handlers();
    InterruptWatch* watch = InterruptWatch::here();
    if (watch && watch->caught()) return;
    run_callback(call.model, call.cbdata, call.where);
  } catch (...) {
    report_unraisable("rivovivir.callbackstub");
  }
}

// Each line goes to sys.stdout as it came and to the module's logger at
// INFO, without its final newline.
void relay_log_line(const char* msg) {
  py::object bytes = checked(PyBytes_FromString(msg));
  py::object text = bytes_to_string(bytes.ptr());
  PyObject* stdout_now = PySys_GetObject("stdout");  // borrowed
  if (!stdout_now) raise(PyExc_RuntimeError, "lost sys.stdout");
  // No stream at all (as under pythonw): printing is skipped, as print() does.
  if (stdout_now != Py_None) {
    py::object out = py::reinterpret_borrow<py::object>(stdout_now);
    checked(call_user_code([&] { return PyObject_CallMethodOneArg(out.ptr(), RV_STR("write"), text.ptr()); }));
    checked(call_user_code([&] { return PyObject_CallMethodNoArgs(out.ptr(), RV_STR("flush")); }));
  }
  Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
  if (length > 0 && PyUnicode_READ_CHAR(text.ptr(), length - 1) == '\n')
    text = checked(PyUnicode_Substring(text.ptr(), 0, length - 1));
  py::object logging = checked(PyImport_ImportModule("logging"));
  py::object name = global("__name__");
  py::object logger = checked(PyObject_CallMethodOneArg(logging.ptr(), RV_STR("getLogger"), name.ptr()));
  checked(call_user_code([&] { return PyObject_CallMethodOneArg(logger.ptr(), RV_STR("info"), text.ptr()); }));
}

void relay_log(void* arg) {
  try {
    run_pending_handlers();
    relay_log_line(static_cast<const char*>(arg));
  } catch (...) {
    report_unraisable("rivovivir.logcallbackstub");
  }
}

thread_local int solves_keeping_lock = 0;

}  // namespace

bool may_enter_interpreter() { return !interpreter_exiting() && Py_IsInitialized(); }

SolveKeepingLock::SolveKeepingLock() { ++solves_keeping_lock; }

SolveKeepingLock::~SolveKeepingLock() { --solves_keeping_lock; }

InterpreterLock::InterpreterLock() {
  if (solves_keeping_lock > 0) {
    call_.emplace();  // the lock is this thread's already
    return;
  }
  ModuleArrival arrival;
  if (!may_enter_interpreter()) return;
  state_ = PyGILState_Ensure();
  taken_ = true;
  // The exit hook may have run while this thread waited for the lock.
  if (interpreter_exiting()) return;
  call_.emplace();
}

InterpreterLock::~InterpreterLock() {
  call_.reset();
  if (taken_) PyGILState_Release(state_);
}

// In a child forked by Python code that a solve of this thread called
// (lock held): the child's copy of the solve ends with PelmoraError.
void stop_forked_solve() {
  InterruptWatch* watch = InterruptWatch::here();
  if (!watch) return;
  try {
    raise_forked_solve();
  } catch (...) {
    set_error_from_current_exception();
  }
  watch->catch_pending();
}

// Runs task(arg) on the thread that waits for this solving thread, or here
// under the lock.
void run_python(PMRtask task, void* arg) {
  if (relay_to_caller(task, arg)) return;
  InterpreterLock lock;
  if (!lock) return;
  unsigned forks = forks_so_far();
  task(arg);
  if (forks_so_far() != forks) stop_forked_solve();
}

int callbackstub(void* model, void* cbdata, int where, void* /*usrdata*/) {
  CallbackCall call{model, cbdata, where};
  run_python(call_back, &call);
  return 0;
}

int logcallbackstub(char* msg, void* /*usrdata*/) {
  run_python(relay_log, const_cast<char*>(msg ? msg : ""));
  return 0;
}

void guard_trampolines_at_exit() {
  py::object atexit = checked(PyImport_ImportModule("atexit"));
  py::object hook = checked(PyCFunction_New(&exit_hook_def, nullptr));
  checked(PyObject_CallMethodOneArg(atexit.ptr(), RV_STR("register"), hook.ptr()));
}

}  // namespace rv
