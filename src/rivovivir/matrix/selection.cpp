/*
 * Looks at the index first and asks numpy about shared memory only when no component of the index
 * is advanced.
 */
#include "matrix/selection.h"

#include "matrix/ndarray.h"

namespace rv {
namespace {

bool advanced_component(PyObject* o) {
  // The int test is exact because bool is a subclass of int: True must reach the next line and
  // count as a mask, not as a position.
  if (o == Py_Ellipsis || o == Py_None || PySlice_Check(o) || PyLong_CheckExact(o)) return false;
  if (PyBool_Check(o) || PyList_Check(o) || PyTuple_Check(o) || is_ndarray(o)) return true;
  py::object np = numpy_module();
  py::object bool_type = checked(PyObject_GetAttr(np.ptr(), RV_STR("bool_")));
  int r = PyObject_IsInstance(o, bool_type.ptr());
  check(r);
  return r == 1 || (PySequence_Check(o) && !PyUnicode_Check(o) && !PyBytes_Check(o));
}

bool advanced_index(PyObject* index) {
  if (!PyTuple_Check(index)) return advanced_component(index);
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(index); ++i)
    if (advanced_component(PyTuple_GET_ITEM(index, i))) return true;
  return false;
}

}  // namespace

bool selection_owns_cells(PyObject* index, PyObject* selection, PyObject* source) {
  if (advanced_index(index)) return true;
  py::object np = numpy_module();
  // may_share_memory compares memory bounds only, so overlapping bounds already count as sharing.
  py::object shares = checked(
      PyObject_CallMethodObjArgs(np.ptr(), RV_STR("may_share_memory"), selection, source, nullptr));
  int r = PyObject_IsTrue(shares.ptr());
  check(r);
  return r == 0;
}

}  // namespace rv
