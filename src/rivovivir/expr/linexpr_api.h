// LinExpr operations for C++ callers (the operators, QuadExpr, quicksum,
// the Var operators, the matrix and model code).
//
// Functions in rv::lin follow the methods' semantics and, on an instance of
// a Python subclass, call the method by name so that an override takes
// part. Functions in rv::lin::own are the type's own implementation and
// never dispatch; the methods themselves are built on them.
#pragma once

#include "expr/expr_types.h"

#include <vector>

namespace rv {

inline bool is_exact_linexpr(PyObject* o) { return Py_TYPE(o) == &LinExprType; }

namespace lin {

// A new plain LinExpr: constant 0.0, empty term lists, no tail.
py::object empty();
// LinExpr(arg1) and LinExpr(arg1, arg2), the constructor's forms.
py::object make(PyObject* arg1);
py::object make(PyObject* arg1, PyObject* arg2);
// LinExpr(c, var) for a known Var: one term, no checks.
py::object term(double coeff, PyObject* var);
py::object term(PyObject* coeff, PyObject* var);  // coeff an exact float
// A new plain LinExpr holding the given lists (references taken over).
py::object from_lists(double constant, py::object coeffs, py::object vars);

// A sum whose head holds this many own terms becomes the tail of a new,
// empty head: the result of two-operand addition for such a sum.
constexpr Py_ssize_t kHeadLimit = 200;
py::object headed(py::object sum);

void flatten(PyObject* self);
void clear(PyObject* self);
// add(arg, mult); mult null means 1.0.
void add(PyObject* self, PyObject* arg, PyObject* mult = nullptr);
void add_constant(PyObject* self, PyObject* constant);
void mul(PyObject* self, PyObject* factor);
void remove(PyObject* self, PyObject* item);
void add_terms(PyObject* self, PyObject* coeffs, PyObject* vars);
void normalize(PyObject* self);
Py_ssize_t size(PyObject* self);
double constant(PyObject* self);  // getConstant()
py::object value(PyObject* self);  // getValue()
py::object pretty(PyObject* self);  // _asprettystring()

// The number routines: a + b, a - b, a * b with either operand a LinExpr;
// NotImplemented for operands they do not accept.
py::object sum(PyObject* a, PyObject* b);
py::object difference(PyObject* a, PyObject* b);
py::object product(PyObject* a, PyObject* b);
py::object iadd(PyObject* self, PyObject* b);
py::object isub(PyObject* self, PyObject* b);
py::object imul(PyObject* self, PyObject* b);

// A comparison result: TempConstr(lhs, PMR.<sense>, rhs).
py::object temp_constr(PyObject* lhs, PyObject* sense_name, PyObject* rhs);
// The rich comparison shared by both expression types.
PyObject* richcompare(PyObject* self, PyObject* other, int op);

namespace own {
void construct(PyObject* self, PyObject* arg1, PyObject* arg2);
void flatten(PyObject* self);
void clear(PyObject* self);
void add(PyObject* self, PyObject* arg, PyObject* mult);
void add_constant(PyObject* self, PyObject* constant);
void mul(PyObject* self, PyObject* factor);
void remove(PyObject* self, PyObject* item);
void add_terms(PyObject* self, PyObject* coeffs, PyObject* vars);
void normalize(PyObject* self);
// Appends the term (1.0, var) with no checks (in-place addition of a Var).
void append_var(PyObject* self, PyObject* var);
py::object pretty(PyObject* self);
py::object value(PyObject* self);
// The tail nodes of a chain, nearest first; ValueError when the chain
// comes back to a node it has passed (it must never reach its head).
// Borrowed: valid while no Python code runs.
std::vector<PyObject*> chain(PyObject* self);
}  // namespace own

}  // namespace lin
}  // namespace rv
