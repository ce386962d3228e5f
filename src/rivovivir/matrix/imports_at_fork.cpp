#include "matrix/imports_at_fork.h"

#include "module/api.h"

namespace rv {
namespace {

// Waits for an import of `name` under way on another thread. The import
// system's own wait for a module's lock (_lock_unlock_module) covers the
// whole import, from before the module is in sys.modules; without it (an
// interpreter whose import system lacks it), PyImport_GetModule waits once
// the module is there. An import on this thread (a fork inside it) goes on
// in the child, and one that waits for this thread is not waited for.
void wait_for_import(PyObject* bootstrap, const char* name) {
  PyObject* text = PyUnicode_FromString(name);
  if (!text) return;
  PyObject* waited = bootstrap ? PyObject_CallMethod(bootstrap, "_lock_unlock_module", "O", text) : nullptr;
  if (!waited) {
    PyErr_Clear();
    waited = PyImport_GetModule(text);
  }
  Py_XDECREF(waited);
  Py_DECREF(text);
}

// The before-fork hook. An import that failed is its importer's to report.
PyObject* wait_for_imports(PyObject*, PyObject*) {
  PyObject* bootstrap = PyImport_ImportModule("importlib._bootstrap");
  PyErr_Clear();
  for (const char* name : {"numpy", "scipy", "scipy.sparse"}) {
    wait_for_import(bootstrap, name);
    PyErr_Clear();
  }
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
