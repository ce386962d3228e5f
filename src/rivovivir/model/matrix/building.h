// What the matrix adders of Model share: the variable vectors they take,
// the library columns of their variables, names generated from a prefix
// and a shape, sense codes, and a block of rows posted in one library call.
#pragma once

#include "module/api.h"

#include <string>
#include <vector>

namespace rv {

// Model._createX(x): an MVar unchanged; for a value equal to None every
// variable of the model in index order (the handle lists built first);
// anything else through MVar.fromlist.
py::object variable_vector(PyObject* model, PyObject* x);

// The library column of every variable of a one-dimensional MVar, in
// order. Another number of dimensions is a ValueError; a variable of
// another model, one awaiting the update and a removed one are refused
// with PelmoraError(PMR.ERROR_NOT_IN_MODEL, "Variable not in model").
std::vector<int> mvar_columns(PyObject* model, PyObject* mvar);

// Each column greater than the one before (true for fewer than two).
bool strictly_increasing(const std::vector<int>& columns);

// The names prefix[i,j,...] of the cells of a shape in row-major order
// (the prefix alone for the empty shape), as NUL-terminated UTF-8 texts
// the library reads.
class IndexedNames {
 public:
  IndexedNames(PyObject* prefix, const std::vector<Py_ssize_t>& shape);
  Py_ssize_t size() const { return static_cast<Py_ssize_t>(starts_.size()); }
  // Valid while this object lives.
  const char* const* pointers();
  // The names as a list of str.
  py::object as_list() const;

 private:
  std::string text_;
  std::vector<size_t> starts_;
  std::vector<const char*> pointers_;
};

// The sense byte of one row: the code point of a one-character text or
// the value of a one-byte bytes object, as ord() takes them (its errors
// otherwise). A code above 127 is refused with
// PelmoraError(PMR.ERROR_INVALID_ARGUMENT, "Invalid sense '<c>'").
char sense_code(PyObject* item);
// The same refusal for a code already read.
char checked_sense(long code);

// Rows in compressed form, ready for the library: row i holds the terms
// ind/val[beg[i] .. beg[i+1]) with library columns in `ind`.
struct RowBlock {
  std::vector<int> beg{0};           // rows + 1 entries
  std::vector<int> ind;
  const int* given_ind = nullptr;    // or the columns, in an array the caller keeps
  const double* val = nullptr;       // the values, in an array the caller keeps
  std::vector<double> own_val;       // or here (`val` then points into it)
  std::vector<char> sense;
  std::vector<double> rhs;
  const char* const* names = nullptr;  // null: every row unnamed
  Py_ssize_t rows() const { return static_cast<Py_ssize_t>(sense.size()); }
  const int* columns() const { return given_ind ? given_ind : ind.data(); }
};

// Posts the rows in one library call and returns a new object array of
// shape (rows,) holding their Constr handles, which are also appended to
// the model's list (final positions at once under UpdateMode 1, else -1).
// On a library failure no row is added and the list keeps its length.
py::object post_rows(PyObject* model, const RowBlock& block);

// Model.addMConstr(A, x, sense, b, name): the rows of A x (sense) b in one
// library call, returned as an MConstr of shape (m,). With `names` given,
// those name the rows and `name` is not read.
py::object add_matrix_rows(PyObject* model, PyObject* A, PyObject* x, PyObject* sense, PyObject* b,
                           PyObject* name, IndexedNames* names = nullptr);

// The `count` cells of an object array just made (C order, writable), as
// slots to store into; valid while the array lives.
PyObject** new_cells(PyObject* arr, Py_ssize_t count);

// MConstr(arr) and MQConstr(arr), the classes read from the module now.
py::object make_mconstr(py::object arr);
py::object make_mqconstr(py::object arr);

}  // namespace rv
