/*
 * Turns a sum's axis argument into three matching forms: the axis list is built first, and the
 * numbers and the result shape are read off it.
 */
#include "matrix/reduction.h"

#include "matrix/shapes.h"

namespace rv {

SumAxes sum_axes(PyObject* axis, PyObject* arr) {
  py::object ndim = checked(PyObject_GetAttr(arr, RV_STR("ndim")));
  SumAxes out;
  try {
    out.list = axes_list(axis, ndim.ptr());
  } catch (const PythonError&) {
    if (!PyErr_ExceptionMatches(PyExc_IndexError)) throw;
    PyErr_Clear();
    py::object text = checked(PyObject_Format(axis, nullptr));
    throw PelmoraException(-1, checked(PyUnicode_FromFormat("Invalid axis specifications: %U", text.ptr())));
  }
  std::vector<Py_ssize_t> extents = shape_of(arr);
  py::object kept = checked(PyList_New(0));
  for (size_t d = 0; d < extents.size(); ++d) {
    long entry = PyLong_AsLong(PyList_GET_ITEM(out.list.ptr(), static_cast<Py_ssize_t>(d)));
    if (entry == -1 && PyErr_Occurred()) throw PythonError{};
    out.map.push_back(entry);
    // For extents (2, 3, 4) summed over axis 1 the list is [0, -1, 1], so 2 and 4 are kept.
    if (entry != -1) check(PyList_Append(kept.ptr(), py::int_(extents[d]).ptr()));
  }
  out.result_shape = checked(PyList_AsTuple(kept.ptr()));
  return out;
}

}  // namespace rv
