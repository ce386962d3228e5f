// Item assignment of values of no known kind: as numbers, or refused.
#pragma once

#include "module/api.h"

namespace rv {

// ValueError("Cannot assign <type> to <class_name>"), raised while the
// pending failure of the value's conversion is handled (it becomes the
// new error's context).
[[noreturn]] void cannot_assign(PyObject* value, const char* class_name);

// numpy.asarray(value, numpy.float64) for a value of no known kind, or
// cannot_assign when numpy cannot convert it.
py::object assigned_numbers(PyObject* value, const char* class_name);

}  // namespace rv
