// Calls of the list or dict base's own methods: the container classes make
// their changes through these, never through the overrides of a subclass.
#pragma once

#include "module/api.h"

#include <initializer_list>

namespace rv {

// base.name(self, *argv): positional arguments only, self first.
py::object call_base(PyTypeObject* base, PyObject* name, std::initializer_list<PyObject*> argv);

// base.name(self, *args, **kwargs) with `args` a tuple and `kwargs` a dict
// or null; errors in the interpreter's words for that method.
py::object call_base_star(PyTypeObject* base, PyObject* name, PyObject* self, PyObject* args,
                          PyObject* kwargs);

}  // namespace rv
