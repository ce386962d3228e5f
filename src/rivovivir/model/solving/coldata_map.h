// Per-variable values of a callback (a solution, a node relaxation) in the
// shape of the user's vars argument.
#pragma once

#include "module/api.h"

namespace rv {

// The entries of `coldata` (indexed by column) for `v`: a Var gives one
// value, an MVar an array of element type `dtype`, a dictionary a tupledict
// under the same keys, any other sequence a list. Variables that are not
// in the model (awaiting an update, removed, or, when `model` is given, of
// another model) raise PelmoraError(PMR.ERROR_NOT_IN_MODEL, "Variable not
// in model").
py::object map_coldata(PyObject* coldata, PyObject* v, PyObject* dtype, PyObject* model);

}  // namespace rv
