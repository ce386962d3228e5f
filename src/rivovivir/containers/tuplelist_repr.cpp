// tuplelist text form: a list of tuples prints as a table, one line per
// tuple, each column as wide as its widest value.
#include "containers/receiver.h"
#include "containers/tuplelist_core.h"

#include <algorithm>
#include <string>
#include <vector>

namespace rv {
namespace {

py::object table_text(PyObject* items) {
  const Py_ssize_t n = PyList_GET_SIZE(items);
  // Columns as zip() gives them: as many as the shortest tuple has values.
  Py_ssize_t ncols = PY_SSIZE_T_MAX;
  for (Py_ssize_t i = 0; i < n; ++i)
    ncols = std::min(ncols, PyTuple_GET_SIZE(PyList_GET_ITEM(items, i)));

  std::vector<py::object> texts;
  texts.reserve(static_cast<size_t>(n * ncols));
  std::vector<Py_ssize_t> widths(static_cast<size_t>(ncols), 0);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* t = PyList_GET_ITEM(items, i);
    for (Py_ssize_t c = 0; c < ncols; ++c) {
      texts.push_back(checked(PyObject_Str(PyTuple_GET_ITEM(t, c))));
      widths[c] = std::max(widths[c], PyUnicode_GET_LENGTH(texts.back().ptr()));
    }
  }

  const Py_ssize_t widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  const std::string blanks(static_cast<size_t>(widest + 1), ' ');
  py::object spaces = checked(PyUnicode_FromStringAndSize(blanks.data(), widest + 1));
  py::object pieces = checked(PyList_New(0));
  auto add = [&](PyObject* piece) { check(PyList_Append(pieces.ptr(), piece)); };
  add(checked(PyUnicode_FromFormat("<pelmora.tuplelist (%zd tuples, %zd values each):\n", n,
                                   PyTuple_GET_SIZE(PyList_GET_ITEM(items, 0))))
          .ptr());
  size_t cell = 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    add(RV_STR(" ( "));
    for (Py_ssize_t c = 0; c < ncols; ++c, ++cell) {
      if (c > 0) add(RV_STR(", "));
      PyObject* text = texts[cell].ptr();
      add(text);
      // Left-aligned in a field one wider than the column's widest value.
      Py_ssize_t pad = widths[c] + 1 - PyUnicode_GET_LENGTH(text);
      add(checked(PyUnicode_Substring(spaces.ptr(), 0, pad)).ptr());
    }
    add(RV_STR(")\n"));
  }
  add(RV_STR(">"));
  return checked(PyUnicode_Join(RV_STR(""), pieces.ptr()));
}

RV_MEMBER(tuplelist_dunder_repr, "tuplelist.__repr__", "(self)", nullptr) {
  PyObject* self = require_list(a.raw(0), "__repr__");
  if (PyList_GET_SIZE(self) == 0 || !tl::is_tuple_element(PyList_GET_ITEM(self, 0)))
    return checked(PyList_Type.tp_repr(self));
  // A copy: str() of a value may run code that changes the list.
  py::object items = checked(PyList_GetSlice(self, 0, PyList_GET_SIZE(self)));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.ptr()); ++i) {
    // Only the list's own methods, called past the class, can mix kinds.
    if (!tl::is_tuple_element(PyList_GET_ITEM(items.ptr(), i)))
      return checked(PyList_Type.tp_repr(self));
  }
  return table_text(items.ptr());
}

}  // namespace
}  // namespace rv
