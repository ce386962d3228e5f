// The text of an object array of expressions as the matrix expressions
// print it.
#pragma once

#include "module/api.h"

namespace rv {

// numpy's repr of the object array, each cell printed as a space and its
// str(), without the closing data-type remark ("..., dtype=object)"
// becomes "...)").
py::object expression_cells_text(PyObject* cells);

}  // namespace rv
