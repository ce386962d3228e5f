// Exact-type fast paths of the LinExpr and Var operators.
//
// They apply when every operand is a plain LinExpr (exact type, no tail,
// term lists of equal length holding exact floats), a Var of the module's
// own class (VarTest::exact), or an exact float or int. Then no user code
// can take part, and the result the general path would build is known: it
// is made here with lists allocated at their final length. Each function
// returns an empty object (or false) when its operands do not qualify or
// when the general path would raise (NaN constants, non-finite
// multipliers); the caller then takes the general path, which gives the
// result or the error. Nothing is changed before a fast path commits.
#pragma once

#include "expr/expr_support.h"

namespace rv {
namespace lin {
namespace fast {

// The number routines a + b, a - b and a * b (a scaling: exactly one
// operand a number), entered with the operands in expression order.
py::object sum(PyObject* a, PyObject* b, const VarTest& is_var);
py::object difference(PyObject* a, PyObject* b, const VarTest& is_var);
py::object product(PyObject* a, PyObject* b, const VarTest& is_var);
// e * m for a number already converted: division and negation.
py::object scaled(PyObject* e, double m, const VarTest& is_var);

// self += b in place for an exact LinExpr b: its `add`, which needs no
// Var test; false when not done.
bool add_expr(PyObject* self, PyObject* b);
// self += b and self -= b in place; false when not done.
bool iadd(PyObject* self, PyObject* b, const VarTest& is_var);
bool isub(PyObject* self, PyObject* b, const VarTest& is_var);

// The Var operators on x: LinExpr(x), LinExpr(x) + b (`__iadd__`),
// LinExpr(x) - b (`__isub__`) and LinExpr(x) scaled by m (`__imul__`).
py::object of_var(PyObject* x, const VarTest& is_var);
py::object var_plus(PyObject* x, PyObject* b, const VarTest& is_var);
py::object var_minus(PyObject* x, PyObject* b, const VarTest& is_var);
py::object var_scaled(PyObject* x, double m, const VarTest& is_var);

}  // namespace fast
}  // namespace lin
}  // namespace rv
