/*
 * Answers shape questions by running Python's own operations on the caller's objects, so list
 * indexing, slicing and numpy broadcasting supply both the results and most of the errors. The
 * scalar test differs: it turns its failures into false. In the shape functions a failed call
 * leaves as PythonError with the interpreter's error still set.
 */
#include "matrix/shapes.h"

#include "expr/expr_support.h"
#include "matrix/ndarray.h"

namespace rv {

bool is_matrix_scalar(PyObject* value) {
  double ignored;
  // Exact floats and ints are settled here, before the array test. The converted double is
  // dropped, as only success matters.
  if (PyFloat_CheckExact(value) || PyLong_CheckExact(value)) return try_double(value, &ignored);
  bool array;
  try {
    array = is_ndarray(value);
  } catch (const PythonError&) {
    PyErr_Clear();
    return false;
  }
  if (!array) return try_double(value, &ignored);
  // numpy deprecates float() of arrays with dimensions: the single element
  // is converted instead.
  PyObject* size = PyObject_GetAttr(value, RV_STR("size"));
  if (!size) {
    PyErr_Clear();
    return false;
  }
  py::object owned_size = py::reinterpret_steal<py::object>(size);
  // A size too large for Py_ssize_t reads as -1 with an error set, so it fails the comparison and
  // the clear below removes that error.
  if (!PyLong_Check(size) || PyLong_AsSsize_t(size) != 1) {
    PyErr_Clear();
    return false;
  }
  PyObject* item = PyObject_CallMethodNoArgs(value, RV_STR("item"));
  if (!item) {
    PyErr_Clear();
    return false;
  }
  // Owns the new reference from item(), so it is released on return after try_double has read it.
  py::object owned_item = py::reinterpret_steal<py::object>(item);
  return try_double(item, &ignored);
}

// Marks the summed axes with -1 in a list of ones, then renumbers what is left. For ndim 3 and
// axis 1 the list goes from [1, 1, 1] to [1, -1, 1] to [0, -1, 1].
py::object axes_list(PyObject* axis, PyObject* ndim) {
  py::object minus_one = checked(PyLong_FromLong(-1));
  if (axis == Py_None) {
    py::object one = checked(PyList_New(1));
    // PyList_SET_ITEM steals a reference, so an extra one is taken and minus_one keeps its own.
    PyList_SET_ITEM(one.ptr(), 0, minus_one.inc_ref().ptr());
    // Repeating the list gives one -1 per dimension: [-1, -1, -1] for ndim 3, and an empty list
    // for ndim 0.
    return checked(PyNumber_Multiply(one.ptr(), ndim));
  }
  py::object axes;
  // Only an exact tuple is read as several axes. Anything else is wrapped as one axis, so a list
  // of axes reaches the item assignment as a single key and fails there.
  if (Py_IS_TYPE(axis, &PyTuple_Type)) {
    axes = py::reinterpret_borrow<py::object>(axis);
  } else {
    axes = checked(PyTuple_Pack(1, axis));
  }
  py::object ones = checked(PyList_New(1));
  PyList_SET_ITEM(ones.ptr(), 0, PyLong_FromLong(1));
  if (!PyList_GET_ITEM(ones.ptr(), 0)) throw PythonError{};
  py::object list = checked(PyNumber_Multiply(ones.ptr(), ndim));
  // Python list indexing: negative axes count from the end, repeats are
  // harmless, the interpreter's errors for the rest.
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(axes.ptr()); ++i)
    check(PyObject_SetItem(list.ptr(), PyTuple_GET_ITEM(axes.ptr(), i), minus_one.ptr()));
  // The numbers given out start at 0 and so cannot be mistaken for the -1 marker.
  long count = 0;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.ptr()); ++i) {
    PyObject* entry = PyList_GET_ITEM(list.ptr(), i);
    int summed = PyObject_RichCompareBool(entry, minus_one.ptr(), Py_EQ);
    check(summed);
    if (summed) continue;
    PyObject* number = PyLong_FromLong(count++);
    if (!number) throw PythonError{};
    PyList_SetItem(list.ptr(), i, number);  // steals; releases the old entry
  }
  return list;
}

// The first misfit found fills message, and an empty message means that the shapes fit. The checks
// run in order, so a bad left operand is reported before a bad right one.
py::object matmul_shape(PyObject* left, PyObject* right, bool do_raise) {
  Py_ssize_t ndim_left = PyObject_Length(left);
  if (ndim_left < 0) throw PythonError{};
  Py_ssize_t ndim_right = PyObject_Length(right);
  if (ndim_right < 0) throw PythonError{};
  py::object message;
  if (ndim_left < 1) {
    message = py::str("Left operand has not enough dimensions (0)");
  } else if (ndim_left > 2) {
    message = checked(PyUnicode_FromFormat("Left operand has too many dimensions (%zd)", ndim_left));
  } else if (ndim_right < 1) {
    message = py::str("Right operand has not enough dimensions (0)");
  } else if (ndim_right > 2) {
    message =
        checked(PyUnicode_FromFormat("Right operand has too many dimensions (%zd)", ndim_right));
  } else {
    // The last extent of left meets the first of right, for vectors too: (2, 3) with (3, 4)
    // compares 3 with 3.
    py::object inner_left = checked(PySequence_GetItem(left, ndim_left - 1));
    py::object inner_right = checked(PySequence_GetItem(right, 0));
    int differ = PyObject_RichCompareBool(inner_left.ptr(), inner_right.ptr(), Py_NE);
    check(differ);
    if (differ) {
      py::object d = py::str("d");
      py::object l = checked(PyObject_Format(inner_left.ptr(), d.ptr()));
      py::object r = checked(PyObject_Format(inner_right.ptr(), d.ptr()));
      message = checked(PyUnicode_FromFormat("Mismatching inner dimensions %U vs. %U", l.ptr(), r.ptr()));
    }
  }
  if (!message) {
    // shape_left[:-1] + shape_right[1:], of the operands' own sequence type.
    py::object minus_one = checked(PyLong_FromLong(-1));
    py::object one = checked(PyLong_FromLong(1));
    // Dropping the inner dimension from each side and joining the rest turns (2, 3) and (3, 4)
    // into (2, 4), and two shapes (3,) into ().
    py::object head_slice = checked(PySlice_New(nullptr, minus_one.ptr(), nullptr));
    py::object tail_slice = checked(PySlice_New(one.ptr(), nullptr, nullptr));
    py::object head = checked(PyObject_GetItem(left, head_slice.ptr()));
    py::object tail = checked(PyObject_GetItem(right, tail_slice.ptr()));
    return checked(PyNumber_Add(head.ptr(), tail.ptr()));
  }
  if (do_raise) {
    PyErr_SetObject(PyExc_ValueError, message.ptr());
    throw PythonError{};
  }
  return py::none();
}

// Builds one dummy array per shape and lets numpy.broadcast join them: (3, 1) and (1, 4) give (3,
// 4).
py::object broadcast_shapes(PyObject* const* shapes, Py_ssize_t n) {
  py::object np = numpy_module();
  py::object empty = checked(PyObject_GetAttr(np.ptr(), RV_STR("empty")));
  // The structured dtype without fields has item size 0: the dummies hold
  // no cell storage whatever their shape.
  py::object no_fields = checked(PyList_New(0));
  py::object kwargs = checked(PyDict_New());
  check(PyDict_SetItem(kwargs.ptr(), RV_STR("dtype"), no_fields.ptr()));
  py::object dummies = checked(PyTuple_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object args = checked(PyTuple_Pack(1, shapes[i]));
    PyObject* dummy = PyObject_Call(empty.ptr(), args.ptr(), kwargs.ptr());
    if (!dummy) throw PythonError{};
    // The tuple takes over the new reference. If a later call fails, the slots not yet filled are
    // null, which the tuple's release allows.
    PyTuple_SET_ITEM(dummies.ptr(), i, dummy);
  }
  py::object broadcast = checked(PyObject_GetAttr(np.ptr(), RV_STR("broadcast")));
  py::object joined = checked(PyObject_Call(broadcast.ptr(), dummies.ptr(), nullptr));
  return checked(PyObject_GetAttr(joined.ptr(), RV_STR("shape")));
}

}  // namespace rv
