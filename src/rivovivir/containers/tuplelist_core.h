// What the members of tuplelist, tupledict and multidict share: element
// kinds, the wildcard field, the cache fields, fast construction and the
// selection itself.
//
// State of a tuplelist. The element kind (scalars, or tuples of one length)
// is read from the first element instead of being stored: the kind checks
// keep every element of that kind, and a list emptied by any change has no
// kind again. The wildcard lives in the instance field `_tuplelist__wild`
// ("*" when the field is absent); every cache (`_tuplelist__index`,
// `_tuplelist__contents` and the four neighbour maps) is an instance field
// that exists only once built, and always beside the wildcard field. An
// index entry therefore carries no instance dictionary at all until one of
// its own caches is used.
#pragma once

#include "module/api.h"

namespace rv {
namespace tl {

// Interned names of the instance fields. Borrowed.
PyObject* field_wild();
PyObject* field_index();
PyObject* field_contents();
enum class Neighbour { Prev, Next, PrevCyclic, NextCyclic };
PyObject* field_neighbours(Neighbour which);

// An element is a tuple element when its type is exactly tuple.
inline bool is_tuple_element(PyObject* x) { return Py_TYPE(x) == &PyTuple_Type; }

// Refuses additions that do not fit the kind of `self` (or, when `self` is
// empty or null, the kind of the first addition): ValueError with the
// container's texts. Nothing is stored.
void check_additions(PyObject* self, PyObject* const* items, Py_ssize_t n);
// Same for any object: a list or tuple is checked in place, another
// iterable is taken into a list first.
void check_additions(PyObject* self, PyObject* items);

// The wildcard of `self`: the field, or "*" when it is absent.
py::object wild_of(PyObject* self);

// Reads an instance field; null when the object has none (no exception).
py::object optional_field(PyObject* self, PyObject* name);

// Stores a cache field; every cache is stored through here.
void store_cache(PyObject* self, PyObject* name, PyObject* value);

// Drops every cache of `self` (the fields are removed).
void drop_caches(PyObject* self);

// The class bound to the module-level name `tuplelist`.
py::object tuplelist_class();

// A new tuplelist of class `cls` holding the items of `items` (a list or
// null for none; copied, not checked) with the wildcard field set to
// `wild` (null: no field, the wildcard reads as "*").
py::object new_tuplelist(PyObject* cls, PyObject* items, PyObject* wild);
inline py::object new_empty_tuplelist() {
  return new_tuplelist(tuplelist_class().ptr(), nullptr, nullptr);
}

// Base extend of `self` by the items of the list `items` after the kind
// check and the cache drop.
void checked_extend(PyObject* self, PyObject* items);

// tl.select(*vals) for a tuple of pattern values. Returns `self`, a cached
// index entry or a new tuplelist.
py::object select(PyObject* self, PyObject* vals);

}  // namespace tl
}  // namespace rv
