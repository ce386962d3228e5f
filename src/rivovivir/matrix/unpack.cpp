/*
 * Drives the iterator protocol by hand, taking count items and then probing for one more.
 */
#include "matrix/unpack.h"

namespace rv {

std::vector<py::object> unpack_items(PyObject* iterable, int count) {
  py::object it = checked(PyObject_GetIter(iterable));
  std::vector<py::object> items;
  for (int i = 0; i < count; ++i) {
    PyObject* item = PyIter_Next(it.ptr());
    // Null means either exhaustion or a failure, and only the error indicator tells them apart.
    if (!item) {
      if (PyErr_Occurred()) throw PythonError{};
      raise_format(PyExc_ValueError, "not enough values to unpack (expected %d, got %d)", count, i);
    }
    items.push_back(py::reinterpret_steal<py::object>(item));
  }
  // The surplus test reads a single extra item, so even an endless iterator stops.
  PyObject* extra = PyIter_Next(it.ptr());
  if (extra) {
    Py_DECREF(extra);
    raise_format(PyExc_ValueError, "too many values to unpack (expected %d)", count);
  }
  if (PyErr_Occurred()) throw PythonError{};
  return items;
}

}  // namespace rv
