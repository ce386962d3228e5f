// The row building core, Model.__addConstr: every scalar linear, range and
// quadratic row that addConstr, addQConstr and addRange post.
#pragma once

#include "module/api.h"

namespace rv {

// Posts `expr` (a number, Var, LinExpr or QuadExpr): a linear row against
// `upper` with the sense's first character when `lower` (less the
// expression's constant) is at or below -PMR.INFINITY, else a range row
// from `lower` to `upper`; a quadratic row against `upper` alone. Returns
// the new Constr or QConstr, appended to the model's list.
py::object add_row(PyObject* model, PyObject* expr, PyObject* sense, PyObject* lower, PyObject* upper,
                   PyObject* name);

// An ordinary comparison lhs (sense) rhs: the row lhs - rhs against 0, as
// add_row posts it. The difference of an exact LinExpr and a number, a Var
// or an exact LinExpr is read from the two sides in place; any other pair
// is subtracted first.
py::object add_comparison(PyObject* model, PyObject* lhs, PyObject* sense, PyObject* rhs, PyObject* name);

// add_row(expr, sense, -PMR.INFINITY, 0.0, name): expr (sense) 0.
py::object add_against_zero(PyObject* model, PyObject* expr, PyObject* sense, PyObject* name);

}  // namespace rv
