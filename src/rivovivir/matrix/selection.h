// Whether a selection read from an object array of expression cells is a
// view of those cells or an array of its own.
#pragma once

#include "module/api.h"

namespace rv {

// True when `selection` (source[index]) holds cells of its own array: the
// index is advanced (an array, a list or other sequence, or a boolean
// among its components; numpy then copies, and a mixed index gives a copy
// whose `base` is set all the same), or the selection shares no memory
// with the source.
bool selection_owns_cells(PyObject* index, PyObject* selection, PyObject* source);

}  // namespace rv
