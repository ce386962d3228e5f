/*
 * Finds a method in the given base's own dictionary and calls it unbound, so self has to travel as
 * the first positional argument.
 */
#include "containers/base_call.h"


namespace rv {

namespace {

// Borrowed: the method descriptor (or slot wrapper) in the base's own namespace.
PyObject* base_method(PyTypeObject* base, PyObject* name) {
  PyObject* method = PyDict_GetItemWithError(base->tp_dict, name);
  if (!method) {
    // Null without an exception means the name is absent, inherited names included; an error from
    // the lookup itself is passed on unchanged.
    if (!PyErr_Occurred())
      PyErr_Format(PyExc_AttributeError, "type object '%s' has no attribute '%U'", base->tp_name,
                   name);
    throw PythonError{};
  }
  return method;
}

}  // namespace

py::object call_base(PyTypeObject* base, PyObject* name, std::initializer_list<PyObject*> argv) {
  PyObject* method = base_method(base, name);
  return checked(PyObject_Vectorcall(method, argv.begin(), argv.size(), nullptr));
}

py::object call_base_star(PyTypeObject* base, PyObject* name, PyObject* self, PyObject* args,
                          PyObject* kwargs) {
  PyObject* method = base_method(base, name);
  Py_ssize_t n = PyTuple_GET_SIZE(args);
  py::object full = checked(PyTuple_New(n + 1));
  // PyTuple_SET_ITEM steals a reference, hence the new one for each item; args (k, v) becomes
  // (self, k, v).
  PyTuple_SET_ITEM(full.ptr(), 0, Py_NewRef(self));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyTuple_SET_ITEM(full.ptr(), i + 1, Py_NewRef(PyTuple_GET_ITEM(args, i)));
  // An empty dict counts as no keywords.
  PyObject* kw = kwargs && PyDict_GET_SIZE(kwargs) > 0 ? kwargs : nullptr;
  return checked(PyObject_Call(method, full.ptr(), kw));
}

}  // namespace rv
