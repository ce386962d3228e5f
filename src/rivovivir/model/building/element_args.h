// Element handles given as arguments to the coefficient and row queries,
// turned into library indices with the refusals those queries share.
#pragma once

#include "elements/handle_kinds.h"

namespace rv {

// handle.__cindex__() as a 32-bit int.
int handle_cindex(PyObject* handle);

// Refuses a handle whose index is negative or not below `live` (-1: no
// upper limit), or that belongs to another model, with
// PelmoraError(PMR.ERROR_NOT_IN_MODEL, text).
void require_in_model(PyObject* model, PyObject* handle, int index, long live, const char* text);

// TypeError "<value> is not <what>" for anything but an element handle of
// kind `k`: a handle of another kind, or an object that only looks like one.
void require_handle_kind(PyObject* value, ElementKind k, const char* what);

// TypeError for anything but a Constr (k Constr) or QConstr handle, as
// constraint_arg words it: "<value> is not a linear constraint" for one of
// the other kind, "... is not a constraint" for anything else.
void require_constraint_kind(PyObject* value, ElementKind k);

// A Var, or the single Var of a one-element MVar; TypeError "<value> is not
// a variable" otherwise. The index, refused as above when pending, removed
// or of another model.
int variable_arg(PyObject* model, PyObject* value);

// A handle of kind `k` (Constr or QConstr), or the single element of a
// one-element MConstr or MQConstr; TypeError "<value> is not a constraint"
// for anything that is no constraint, "<value> is not a linear constraint"
// or "... not a quadratic constraint" for one of the other kind. The index,
// refused as above with "Constraint not in model".
int constraint_arg(PyObject* model, PyObject* value, ElementKind k);

// The cached handle at a library index (Model.__getVar, __getConstr);
// IndexError for an index outside the list, a negative one included.
py::object handle_at(PyObject* model, ElementKind k, int index);

}  // namespace rv
