// The instance fields of Model as the C++ side reaches them, and the steps
// of its life that other units call: the lazy building of the handle lists
// and the update. Fields are read and written without attribute sugar, so
// a missing field is an AttributeError, never a library query.
#pragma once

#include "elements/handle_kinds.h"

#include <pelmora_c.h>

namespace rv {

enum class ModelField {
  cmodel,       // _cmodel: handle object of the library model, None once disposed
  callback,     // _callback
  updatemode,   // __updatemode: cached UpdateMode, -1 when not read
  newranges,    // __newranges: range rows that will bring a variable at update
  uenv,         // _uenv: the user's Env (counts this model)
  env,          // _env: Env over the model's own environment
  vars,         // __vars ... __genconstrs: handle lists, None until built
  constrs,
  sos,
  qconstrs,
  genconstrs,
  livevars,     // __livevars / __liveconstrs: leading handles that exist in the library
  liveconstrs,
  delvars,      // __delvars / __delconstrs: a removal is pending
  delconstrs,
};

// Borrowed, interned: the stored name ("_cmodel", "_Model__vars", ...).
PyObject* field_name(ModelField f);

py::object get_field(PyObject* model, ModelField f);
void set_field(PyObject* model, ModelField f, PyObject* value);
long get_long_field(PyObject* model, ModelField f);
void set_long_field(PyObject* model, ModelField f, long value);
bool get_bool_field(PyObject* model, ModelField f);

// The handle list field of an element kind (__vars for Var, ...).
ModelField list_field(ElementKind k);

// The library model of a live Model; PelmoraError(0, "Model has already
// been freed") once it is disposed.
PMRmodel* live_model(PyObject* model);

// __setup: builds the five handle lists unless they are built.
void setup_lists(PyObject* model, bool empty = false);

// update: numbers, deletes and renumbers the handles, then updates the
// library model.
void update_model(PyObject* model);

// Raises PelmoraError(rc, model) for a nonzero library result.
inline void check_model_call(int rc, PyObject* model) {
  if (rc) throw PelmoraException(rc, py::reinterpret_borrow<py::object>(model));
}

}  // namespace rv
