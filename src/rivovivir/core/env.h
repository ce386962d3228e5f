// What the rest of the module uses of Env objects: their library
// environment, their parameters and their notices.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

namespace rv {

// The library environment of an Env; PelmoraError(-1, "Invalid Environment")
// when it was disposed or belonged to a model or list that is gone, so a
// freed environment never reaches the library.
PMRenv* env_pointer(PyObject* env);

// Whether an Env still has its library environment (env_pointer would
// succeed).
bool env_is_open(PyObject* env);

// The parameter-information tuple (name as given, int/float/str, current,
// minimum, maximum, default, flags), or None for a name the library does
// not know.
py::object param_info(PyObject* env, PyObject* name);

// The parameter names `name` selects: [name] for a name the library knows,
// else the library's names matching it as a case-insensitive wildcard
// pattern; [] for a name that is not text.
py::object param_list(PyObject* env, PyObject* name);

// Sets one parameter described by an information tuple ("default" in any
// case gives its default). False when the tuple's type is none of
// int/float/str; PelmoraError from the library with `env` as owner.
bool set_one_param(PyObject* env, PyObject* info, PyObject* value);

// "No parameter changes", or "Parameter changes: " and name=value entries
// of the parameters that differ from their defaults, through the Env's own
// _paramlist and _getParamInfo. Silent parameters are left out, secret ones
// show "(user-defined)".
py::object param_change_list(PyObject* env);

// One line of the module's own output for this environment: printed while
// the environment is not started (only when OutputFlag is on), otherwise
// written to the library's log.
void env_message(PyObject* env, PyObject* text);
void env_message(PyObject* env, const char* text);

}  // namespace rv
