// The library's message for an error raised with an owner object.
#pragma once

#include "module/api.h"

namespace rv {

// The message PelmoraError takes from `owner`: the environment's message
// for an Env or a Batch, the model's for a Model or an element or matrix
// handle; None for any other object.
py::object owner_message(PyObject* owner);

}  // namespace rv
