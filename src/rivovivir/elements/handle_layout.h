// The native layout of the element handles.
//
// A handle made by its model (new_handle) keeps its two fields, the model's
// handle object and the position (as a plain number), in C slots of the
// instance and has no instance dictionary yet: C++ reads its fields without attribute lookup,
// the handle weighs little, and since it then holds nothing but a capsule
// (or None), the cyclic collector does not track it.
//
// Seen from Python it is the plain handle all the same: reading `_cmodel`
// or the position field gives the slot's value, and the first time anything
// needs the dictionary itself (`__dict__`, another underscore attribute, a
// field given a value of another kind, dir, copying),
// the handle moves its fields into a dictionary, made as the constructor
// makes it, and from then on the dictionary holds them, as it does for
// every handle made by calling its class.
//
// What bypasses the class's own attribute routines (object.__setattr__,
// object.__getattribute__, object.__delattr__) sees only the dictionary,
// which such a handle does not have until then.
//
// Only the helpers of handle_kinds.h read and write the fields; nothing
// else needs this header but the handle classes themselves.
#pragma once

#include "elements/handle_kinds.h"
#include "module/registry.h"

namespace rv {

// The hidden slots of the five handle classes; their `finish` installs the
// attribute hooks that show slot fields as instance attributes.
extern const HiddenSlots kHandleSlots;

// After a failed initialisation of the module: the handle classes it made
// are no longer the module's, and the next one makes them anew.
void forget_handle_classes();

// The fields of a handle in slot form (the model handle borrowed); false
// for a handle in dictionary form and for every other object.
bool slot_fields(PyObject* h, ElementKind k, PyObject** cmodel, long* position);

// Stores the position of a handle in slot form; false for any other.
bool store_slot_position(PyObject* h, ElementKind k, long position);

// Stores a field of a handle in slot form when the value suits a slot (the
// model's handle: a capsule or None; the position: an int). False when the
// handle is in dictionary form or the value does not suit: the caller then
// stores into the dictionary (after materialise()).
bool store_slot_field(PyObject* h, ElementKind k, PyObject* name, PyObject* value);

// Moves a handle in slot form to dictionary form; nothing for any other
// object. Throws PythonError.
void materialise(PyObject* h);

// A new handle of the exact class of `k` in slot form; an empty object when
// `cmodel` is neither a capsule nor None. Throws PythonError.
py::object new_slot_handle(ElementKind k, PyObject* cmodel, long position);

}  // namespace rv
