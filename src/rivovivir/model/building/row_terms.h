// The terms of one row read from expressions into the index and value
// arrays the library takes, in one pass over the expressions' own lists.
#pragma once

#include "module/api.h"

#include <vector>

namespace rv {

// Library positions of a row's variables. A variable of another (or a
// disposed) model, one awaiting the update and one removed are refused
// with PelmoraError(PMR.ERROR_NOT_IN_MODEL, "Variable not in model"); one
// whose removal is pending stands at its old position.
class RowVariables {
 public:
  explicit RowVariables(PyObject* model);
  int position(PyObject* var) const;
  // The position of a handle of this model whose fields sit in its slots,
  // read in place without running any Python code; -1 for any other object.
  int slot_position(PyObject* var) const;

 private:
  py::object cmodel_;
  PyObject* var_class_;  // borrowed: lives as long as the module
};

// Index and value pairs: the linear terms of a row, or the entries of a
// column.
struct LinearTerms {
  std::vector<int> ind;
  std::vector<double> val;
  int count() const { return static_cast<int>(ind.size()); }
};

struct QuadraticTerms {
  std::vector<int> row, col;
  std::vector<double> val;
  int count() const { return static_cast<int>(val.size()); }
};

// Appends the terms of a flattened LinExpr (its own lists, subclasses
// included), each coefficient times `sign`.
void append_linear(LinearTerms& terms, PyObject* linexpr, double sign, const RowVariables& vars);

// Appends one variable with the coefficient `coeff`.
void append_var(LinearTerms& terms, PyObject* var, double coeff, const RowVariables& vars);

// Appends the quadratic terms of a flattened QuadExpr.
void append_quadratic(QuadraticTerms& terms, PyObject* quadexpr, const RowVariables& vars);

// The library's clean-up of the pairs and triplets, which may shorten them.
void clean(LinearTerms& terms);
void clean(QuadraticTerms& terms);

// A coefficient as a double (exact floats read directly).
inline double coefficient(PyObject* c) {
  if (PyFloat_CheckExact(c)) return PyFloat_AS_DOUBLE(c);
  double d = PyFloat_AsDouble(c);
  if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
  return d;
}

}  // namespace rv
