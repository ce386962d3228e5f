// The constraint adders that other adders call: the dispatcher behind
// Model.addConstr and the range adder behind Model.addRange.
#pragma once

#include "module/api.h"

namespace rv {

// Model.addConstr(lhs, sense, rhs, name): hands each kind of TempConstr
// (matrix, general, indicator, range, linear or quadratic) to its adder.
py::object add_constraint(PyObject* model, PyObject* lhs, PyObject* sense, PyObject* rhs, PyObject* name);

// Model.addRange(expr, lower, upper, name).
py::object add_range(PyObject* model, PyObject* expr, PyObject* lower, PyObject* upper, PyObject* name);

// True when `model`'s class is Model itself; a subclass's overrides are
// then reached through its methods.
bool is_plain_model(PyObject* model);

}  // namespace rv
