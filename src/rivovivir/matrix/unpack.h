// Unpacking a fixed number of items, as the interpreter's `a, b = seq`.
#pragma once

#include "module/api.h"

#include <vector>

namespace rv {

// The items of an iterable that must hold exactly `count` of them:
// ValueError "not enough values to unpack (expected N, got M)" or "too
// many values to unpack (expected N)" otherwise.
std::vector<py::object> unpack_items(PyObject* iterable, int count);

}  // namespace rv
