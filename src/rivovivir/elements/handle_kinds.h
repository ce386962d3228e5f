// The five kinds of element handle (Var, Constr, SOS, QConstr, GenConstr):
// their classes, their position fields and the index encoding they share.
//
// A position field holds s >= 0 (the element's index), -1 (added, not yet
// numbered; also every handle of a disposed model), -2 (removed by an
// update) or -p-3 (removal of index p pending). Library calls take the
// decoded index; text forms, hashing and sameAs look at the stored value.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

namespace rv {

enum class ElementKind : int { Var = 1, Constr = 2, SOS = 3, QConstr = 4, GenConstr = 5 };

constexpr ElementKind kElementKinds[] = {ElementKind::Var, ElementKind::Constr, ElementKind::SOS,
                                         ElementKind::QConstr, ElementKind::GenConstr};

// "Var", "Constr", ...: the class name, which is also the handle's _typename.
const char* kind_name(ElementKind k);

// Borrowed, interned: the position field ("_colno", "_rowno", "_sosno",
// "_qconstrno", "_genconstrno").
PyObject* position_field(ElementKind k);

// Borrowed: the handle class of a kind, as the module body made it.
PyObject* handle_class(ElementKind k);

// The kind of an object whose type is exactly one of the five handle
// classes, or 0 (subclasses and every other object).
int exact_handle_kind(PyObject* obj);

// isinstance(obj, <handle class of k>).
bool is_handle_instance(PyObject* obj, ElementKind k);

// A new handle holding `cmodel` and the stored value `position`: what
// calling the class gives, without a trip through the interpreter.
py::object new_handle(ElementKind k, PyObject* cmodel, long position);

// Frees the handles made ahead and not handed out yet (before a solve,
// whose own memory comes on top of the model's).
void release_spare_handles();

// The stored value of a handle's position field (no attribute sugar).
long read_position(PyObject* handle, ElementKind k);
void write_position(PyObject* handle, ElementKind k, long value);

// These helpers are the one way to a handle's fields from C++: a handle
// made by its model keeps them in C slots and has no instance dictionary
// until something asks for it (handle_layout.h).

// A count that grows whenever the module stores a position field or any
// other private field of an existing handle. Whatever remembers positions
// read from handles (the index lists of the array handles) is valid while
// the count stays the same: every change of a stored position must go
// through write_position or the handles' own attribute assignment.
unsigned long long position_epoch();
void note_position_change();

// Releases the shared position numbers that no handle holds any more, from
// the top down (called when a model goes, so that a large model leaves
// nothing behind).
void trim_position_numbers();

// The index that goes to the library for a stored value.
inline long decode_index(long s) { return s >= -2 ? s : -s - 3; }

// obj._cmodel as ordinary lookup finds it (instance dictionary or class),
// never through attribute sugar; AttributeError when it has none.
py::object own_cmodel(PyObject* obj);

// Borrowed: the `_cmodel` of a handle that keeps its fields in slots, read
// directly; null for every other object (use own_cmodel then).
PyObject* slot_cmodel(PyObject* obj);

// The fields of a handle that keeps them in slots, read directly: its
// model handle (borrowed) and its stored position. False for every other
// handle: own_cmodel and read_position read those.
bool direct_fields(PyObject* handle, ElementKind k, PyObject** cmodel, long* position);

// handle._cmodel = cmodel, without attribute sugar.
void write_own_cmodel(PyObject* handle, PyObject* cmodel);

// The library model behind a handle object (capsule or None); null for
// None and for a model that was freed.
PMRmodel* model_of_handle(PyObject* cmodel);

// PelmoraError(0, "Model has already been freed").
[[noreturn]] void raise_model_freed();

}  // namespace rv
