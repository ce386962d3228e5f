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

// -PMR.INFINITY, read now, as a float object.
py::object minus_infinity();

}  // namespace rv
