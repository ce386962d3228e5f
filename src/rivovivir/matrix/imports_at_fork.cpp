#include "matrix/imports_at_fork.h"

#include "module/api.h"

#include <chrono>
#include <thread>

namespace rv {
namespace {

// Long enough for any import of these modules, short of a lock that its
// holder will never give back (an import stopped half-way by an exception
// raised in the import system's own code).
constexpr std::chrono::seconds kLongestImport{30};

// The thread that holds the import lock of module `name` now: null when
// none does (or this import system keeps its locks another way). Reads the
// lock without taking anything: the hook may run inside a signal handler
// that interrupted this thread in the import system's own lock code, where
// taking a module lock again would leave it held, or wait for this thread.
PyObject* import_owner(PyObject* locks, const char* name) {
  PyObject* ref = PyDict_GetItemString(locks, name);  // borrowed
  if (!ref || !PyWeakref_Check(ref)) return nullptr;
  PyObject* lock = PyWeakref_GetObject(ref);  // borrowed
  if (!lock || lock == Py_None) return nullptr;
  PyObject* owner = PyObject_GetAttrString(lock, "owner");
  if (!owner) PyErr_Clear();
  if (owner == Py_None) Py_CLEAR(owner);
  return owner;
}

// Waits for an import of `name` under way on another thread: its module
// lock is held from the search for the module to the end of its code. An
// import on this thread (a fork inside it) goes on in the child.
void wait_for_import(PyObject* locks, const char* name, unsigned long self) {
  auto until = std::chrono::steady_clock::now() + kLongestImport;
  for (;;) {
    PyObject* owner = import_owner(locks, name);
    if (!owner) return;
    unsigned long holder = PyLong_AsUnsignedLong(owner);
    Py_DECREF(owner);
    if (PyErr_Occurred()) {
      PyErr_Clear();
      return;
    }
    if (holder == self || std::chrono::steady_clock::now() > until) return;
    Py_BEGIN_ALLOW_THREADS
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Py_END_ALLOW_THREADS
  }
}

// The before-fork hook. An import that failed is its importer's to report.
PyObject* wait_for_imports(PyObject*, PyObject*) {
  PyObject* bootstrap = PyImport_ImportModule("importlib._bootstrap");
  PyObject* locks = bootstrap ? PyObject_GetAttrString(bootstrap, "_module_locks") : nullptr;
  if (locks && PyDict_Check(locks)) {
    unsigned long self = PyThread_get_thread_ident();
    for (const char* name : {"numpy", "scipy", "scipy.sparse"}) wait_for_import(locks, name, self);
  }
  PyErr_Clear();
  Py_XDECREF(locks);
  Py_XDECREF(bootstrap);
  Py_RETURN_NONE;
}

PyMethodDef wait_for_imports_def = {"_wait_for_imports", wait_for_imports, METH_NOARGS, nullptr};

}  // namespace

void wait_for_imports_at_fork() {
  py::object os = checked(PyImport_ImportModule("os"));
  py::object hook = checked(PyCFunction_New(&wait_for_imports_def, nullptr));
  py::object register_at_fork = checked(PyObject_GetAttr(os.ptr(), RV_STR("register_at_fork")));
  py::object args = checked(PyTuple_New(0));
  py::object kwargs = checked(Py_BuildValue("{sO}", "before", hook.ptr()));
  checked(PyObject_Call(register_at_fork.ptr(), args.ptr(), kwargs.ptr()));
}

}  // namespace rv
