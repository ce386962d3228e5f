// The receiver check of the container members: they work on the list or
// dict part of `self` directly, so a member called through its class with
// an object of another type must be refused before any item is touched.
#pragma once

#include "module/api.h"

namespace rv {

// Returns `self` (borrowed) when it is an instance of `base`; otherwise a
// TypeError in the interpreter's words for a method descriptor.
inline PyObject* require_instance(PyObject* self, PyTypeObject* base, const char* cls,
                                  const char* method) {
  if (PyObject_TypeCheck(self, base)) return self;
  raise_format(PyExc_TypeError, "descriptor '%s' for '%s' objects doesn't apply to a '%s' object",
               method, cls, Py_TYPE(self)->tp_name);
}

inline PyObject* require_list(PyObject* self, const char* method) {
  return require_instance(self, &PyList_Type, "tuplelist", method);
}

inline PyObject* require_dict(PyObject* self, const char* method) {
  return require_instance(self, &PyDict_Type, "tupledict", method);
}

}  // namespace rv
