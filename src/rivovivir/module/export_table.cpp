/*
 * Publishes the two C callbacks as capsules in the module's _C_API dict, reusing a dict that is
 * already there, then runs the exit guard and main-thread setup.
 */
#include "module/export_table.h"

#include "model/solving/solve_interrupts.h"
#include "model/solving/trampolines.h"

namespace rv {

void fill_export_table(PyObject* module) {
  PyObject* table = PyObject_GetAttrString(module, "_C_API");
  if (!table) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
    table = PyDict_New();
    if (!table) throw PythonError{};
    if (PyObject_SetAttrString(module, "_C_API", table) < 0) {
      Py_DECREF(table);
      throw PythonError{};
    }
  }
  py::object owned = py::reinterpret_steal<py::object>(table);
  struct Entry {
    const char* key;
    const char* signature;
    void* function;
  };
  const Entry entries[] = {
      {"callbackstub", "int (__stdcall )(void *, void *, int, void *)",
       reinterpret_cast<void*>(&callbackstub)},
      {"logcallbackstub", "int (__stdcall )(char *, void *)",
       reinterpret_cast<void*>(&logcallbackstub)},
  };
  for (const Entry& e : entries) {
    // The signature is the capsule's name, so a reader must pass the identical text to
    // PyCapsule_GetPointer. A capsule keeps the pointer, not a copy, which string literals
    // outlive.
    py::object capsule = checked(PyCapsule_New(e.function, e.signature, nullptr));
    check(PyDict_SetItemString(table, e.key, capsule.ptr()));
  }
  guard_trampolines_at_exit();
  remember_main_thread();
}

}  // namespace rv
