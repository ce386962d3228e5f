// multidict: splits a dict of lists into a key list and one tupledict per
// position of the value lists.
#include "containers/tupledict_core.h"
#include "module/api.h"

#include <vector>

namespace rv {
namespace {

const char* const kDoc_multidict =
    "\n"
    "  ROUTINE:\n"
    "    multidict(data)\n"
    "\n"
    "  PURPOSE:\n"
    "    Split a single dictionary into multiple dictionaries.\n"
    "\n"
    "  ARGUMENTS:\n"
    "    data: A dictionary that maps each key to a list of 'n' values.\n"
    "\n"
    "  RETURN VALUE:\n"
    "    A list of the shared keys, followed by individual tupledicts.\n"
    "\n"
    "  EXAMPLE:\n"
    "    (keys, dict1, dict2) = multidict( {\n"
    "             'key1': [1, 2],\n"
    "             'key2': [1, 3],\n"
    "             'key3': [1, 4] } )\n"
    "  ";

// One tupledict per column of the value sequences (column i: the i-th
// item of every value), as many as the shortest value has items.
std::vector<py::object> columns(PyObject* cls, PyObject* keys, PyObject* values) {
  const Py_ssize_t n = PyList_GET_SIZE(values);
  std::vector<py::object> iters;
  iters.reserve(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    iters.push_back(checked(PyObject_GetIter(PyList_GET_ITEM(values, i))));
  std::vector<py::object> dicts;
  if (n == 0) return dicts;
  for (;;) {
    py::object pairs = checked(PyList_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject* item = PyIter_Next(iters[i].ptr());
      if (!item) {
        if (PyErr_Occurred()) throw PythonError{};
        return dicts;
      }
      py::object owned = py::reinterpret_steal<py::object>(item);
      py::object pair = checked(PyTuple_Pack(2, PyList_GET_ITEM(keys, i), item));
      PyList_SET_ITEM(pairs.ptr(), i, pair.release().ptr());
    }
    dicts.push_back(checked(PyObject_CallOneArg(cls, pairs.ptr())));
  }
}

RV_FUNCTION(fn_multidict, "multidict", CallForm::One, "(data)", kDoc_multidict) {
  py::object cls = td::tupledict_class();
  py::object d = checked(PyObject_CallOneArg(cls.ptr(), a.raw(0)));
  py::object keys = td::key_list(d.ptr());
  py::object result = checked(PyList_New(0));
  check(PyList_Append(result.ptr(), keys.ptr()));
  // d.values(): the values in the order of the key list (read from a copy
  // of it, which no code run by a lookup can change).
  py::object walked = checked(PyList_GetSlice(keys.ptr(), 0, PyList_GET_SIZE(keys.ptr())));
  const Py_ssize_t n = PyList_GET_SIZE(walked.ptr());
  py::object values = checked(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object value = td::value_of(d.ptr(), PyList_GET_ITEM(walked.ptr(), i));
    PyList_SET_ITEM(values.ptr(), i, value.release().ptr());
  }
  try {
    for (const py::object& column : columns(cls.ptr(), walked.ptr(), values.ptr()))
      check(PyList_Append(result.ptr(), column.ptr()));
  } catch (const PythonError&) {
    // Single values: the data's own dictionary stands for them.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw;
    PyErr_Clear();
    check(PyList_Append(result.ptr(), d.ptr()));
  }
  return result;
}

}  // namespace
}  // namespace rv
