// QuadExpr operations for C++ callers. As for LinExpr, functions in
// rv::quad call a subclass's override by name and those in rv::quad::own
// are the type's own implementation.
#pragma once

#include "expr/expr_types.h"

#include <vector>

namespace rv {

inline bool is_exact_quadexpr(PyObject* o) { return Py_TYPE(o) == &QuadExprType; }

namespace quad {

// QuadExpr(expr): a copy of a QuadExpr (tail shared), else LinExpr(expr)
// as the linear part.
py::object make(PyObject* expr);

void flatten(PyObject* self);
void clear(PyObject* self);
void add(PyObject* self, PyObject* expr, PyObject* mult = nullptr);
void mul(PyObject* self, PyObject* factor);

// The number routines with either operand a QuadExpr.
py::object sum(PyObject* a, PyObject* b);
py::object difference(PyObject* a, PyObject* b);
py::object product(PyObject* a, PyObject* b);
py::object iadd(PyObject* self, PyObject* b);

namespace own {
void construct(PyObject* self, PyObject* expr);
void flatten(PyObject* self);
void clear(PyObject* self);
void add(PyObject* self, PyObject* expr, PyObject* mult);
void mul(PyObject* self, PyObject* factor);
py::object pretty(PyObject* self);
// _normalize() and getValue().
void normalize(PyObject* self);
py::object value(PyObject* self);
// Tail nodes, nearest first; ValueError for a chain that comes back to a
// node it has passed. Borrowed: valid while no Python code runs.
std::vector<PyObject*> chain(PyObject* self);
}  // namespace own

}  // namespace quad
}  // namespace rv
