// Helpers of the MVar units: the cell array of an MVar and the making of
// new MVar objects.
#pragma once

#include "module/api.h"

namespace rv {

// self._vararr, read without attribute sugar.
py::object mvar_cells(PyObject* self);

// A new MVar (the module's class) over `arr`. Unless `fresh` says that the
// array was just made and nothing else holds it, the array is copied first,
// so that no two MVar objects and no caller share their arrays.
py::object new_mvar(py::object arr, bool fresh);

// A new MVar over the result of a numpy operation on the cells: a view or
// a new array, copied when it is a view of another array.
py::object mvar_from_result(py::object arr);

// MLinExpr._from_mvar(mvar): the MVar as an expression (MVar._toexpr()).
py::object mvar_expression(PyObject* mvar);

// isinstance(o, MVar), the class read from the module now.
bool is_mvar(PyObject* o);

}  // namespace rv
