// The per-row arguments of a block of rows (senses, right-hand sides,
// names), each read once into the arrays the library takes: a single text
// or a typed numpy array at once, any other sequence item by item in row
// order, so that the first bad item raises as a loop over the rows would.
#pragma once

#include "matrix/mlinexpr_support.h"
#include "model/matrix/building.h"

#include <optional>

namespace rv {

// One sense for every row (a text: its first character) or one per row (a
// sequence of one-character texts or one-byte bytes).
class RowSenses {
 public:
  RowSenses(PyObject* sense, Py_ssize_t rows);
  // The sense of row i; rows are read in order.
  char at(Py_ssize_t i);

 private:
  char item_code(Py_ssize_t i);
  py::object source_;
  std::optional<char> uniform_;
  bool empty_text_ = false;  // a text with no usable first character
  const char* bytes_ = nullptr;         // an array of one-byte texts
  const Py_UCS4* codes_ = nullptr;      // an array of one-character texts
  py::object held_;
};

// One right-hand side per row: a numeric one-dimensional array read at
// once, any other sequence through float() of each item.
class RowRhs {
 public:
  explicit RowRhs(PyObject* b);
  double at(Py_ssize_t i);

 private:
  py::object source_;
  std::optional<DoubleArray> values_;  // a numeric array, as doubles
};

// The row names: none, generated from a prefix, or one per row from a
// sequence (texts encoded as UTF-8, bytes unchanged).
class RowNames {
 public:
  // `name`: a text (the empty text gives no names, any other is a prefix
  // for prefix[i]) or a sequence indexed by row.
  RowNames(PyObject* name, Py_ssize_t rows);
  // Names made already (the cells of an expression).
  explicit RowNames(IndexedNames&& names) : generated_(std::move(names)) {}
  // Reads the name of row i (rows in order).
  void read(Py_ssize_t i);
  const char* const* pointers();

 private:
  py::object source_;
  std::optional<IndexedNames> generated_;
  std::vector<py::object> encoded_;
  std::vector<const char*> pointers_;
};

// `type(x) is str`.
inline bool is_exact_text(PyObject* x) { return Py_TYPE(x) == &PyUnicode_Type; }

}  // namespace rv
