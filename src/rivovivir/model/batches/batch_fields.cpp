/*
 * Reads and writes the fields of a Batch by generic attribute access, past the class's own
 * __getattr__ and __setattr__, and turns the stored handles into library pointers.
 */
#include "model/batches/batch_fields.h"

#include "core/handles.h"

namespace rv {

py::object batch_field(PyObject* self, PyObject* name) {
  PyObject* value = PyObject_GenericGetAttr(self, name);
  if (value) return py::reinterpret_steal<py::object>(value);
  // Only a missing field becomes None; any other error is passed on to the caller.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
  PyErr_Clear();
  return py::none();
}

void set_batch_field(PyObject* self, PyObject* name, PyObject* value) {
  check(PyObject_GenericSetAttr(self, name, value));
}

PMRbatch* live_batch(PyObject* self) {
  py::object cbatch = batch_field(self, RV_STR("_cbatch"));
  void* batch = handle_pointer(cbatch.ptr());
  if (!batch) throw PelmoraException(0, "Batch has already been freed");
  return static_cast<PMRbatch*>(batch);
}

PMRenv* batch_env(PyObject* self) {
  py::object cenv = batch_field(self, RV_STR("_cenv"));
  return static_cast<PMRenv*>(handle_pointer(cenv.ptr()));
}

}  // namespace rv
