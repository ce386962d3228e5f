// The members the five handle classes share, written once for all kinds:
// construction, attribute sugar, dir(), index decoding, the awaiting test
// and sameAs. Each class unit binds them with its own kind.
#pragma once

#include "core/text_form.h"
#include "elements/handle_kinds.h"

namespace rv {

// __init__(self, cmodel, <position>): both stored through the class's own
// attribute assignment.
py::object handle_init(PyObject* self, ElementKind k, PyObject* cmodel, PyObject* position);

// __dir__: class members, instance fields and the library's attribute
// names of this kind, sorted, without repeats.
py::object handle_dir(PyObject* self, ElementKind k);

// The dir() listing of an object with attribute sugar: the names dir()
// gives for its class, its instance dictionary's keys and the library's
// attribute names, sorted, without repeats.
py::object dir_listing(PyObject* self, PyObject* library_names);

// __cindex__.
py::object handle_cindex(PyObject* self, ElementKind k);

// __getattr__: a name ordinary lookup did not find is a library attribute
// (names of the form __x__ never are).
py::object handle_getattr(PyObject* self, ElementKind k, PyObject* name);

// __setattr__: names beginning with "_" go to the instance dictionary,
// all others to setAttr.
void handle_setattr(PyObject* self, ElementKind k, PyObject* name, PyObject* value);

// name[0] == "_", with the interpreter's errors for an empty or odd name:
// the test by which attribute sugar keeps a name out of the library.
bool name_starts_with_underscore(PyObject* name);

// An attribute read as the sugar does it (used by the text forms).
py::object handle_attr(PyObject* self, ElementKind k, PyObject* name);

// sameAs: same class (subclasses count) and equal instance dictionaries.
py::object handle_same_as(PyObject* self, ElementKind k, PyObject* other);

// The model's count of variables ("NumVars") or linear constraints
// ("NumConstrs"); 0 when the library gives none, or, with `must_read`, 0
// for a handle without a model and the library's failure raised as
// AttributeError (a model being solved on another thread gives no count).
long element_count(PyObject* self, const char* count_attr, bool must_read = false);

// Awaiting the model update: the stored value is -1, or at or beyond the
// library's count of the kind (a handle numbered at once by an add).
// `must_read` as for element_count: the text forms never take a count they
// could not read for 0.
bool awaiting_update(PyObject* self, long stored, const char* count_attr, bool must_read = false);

// "pelmora.<Kind>", with " index <i>" when the handle's position gives one.
std::string handle_text_head(PyObject* self, ElementKind k);

// The text form of an SOS or a general constraint, shown by index, not by
// name: "<pelmora.SOS 4>", "<pelmora.SOS 4 (Removed)>", "<pelmora.SOS
// *Removed*>" once the update removed it, "<pelmora.SOS *Awaiting Model
// Update*>".
py::object index_text_form(PyObject* self, ElementKind k);

// The text form of a handle: build(), or, when it fails, the head and the
// reason ("<pelmora.Var index 3 (Must stop optimization ...)>").
template <class Build>
py::object handle_text_form(PyObject* self, ElementKind k, Build&& build) {
  return text_or(std::forward<Build>(build), [&](const py::object& reason) {
    return text_with_reason(handle_text_head(self, k), reason);
  });
}

}  // namespace rv
