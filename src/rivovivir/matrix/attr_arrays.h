// One attribute of every element of an array handle, read, written or
// prefetched with one library call; values exchanged as arrays laid out
// like the handle's cells.
#pragma once

#include "matrix/handle_array.h"

namespace rv {

// getAttr: a new array of the handle's shape (an empty float64 array of
// that shape for a handle without a model).
py::object array_get_attr(PyObject* self, const ArrayKind& kind, PyObject* attrname);

// setAttr: one value for every element (a str, a scalar, a one-element
// array or list) or one per element (an array of the handle's shape, a list
// for a one-dimensional handle).
void array_set_attr(PyObject* self, const ArrayKind& kind, PyObject* attrname, PyObject* value);

// prefetchAttr.
void array_prefetch_attr(PyObject* self, PyObject* attrname);

}  // namespace rv
