// What the members of tupledict and multidict share: the instance fields,
// the cached key list and its order, value reads and pattern matching.
//
// Fields of a tupledict (instance attributes): `wild`, the wildcard handed
// to the key list; `_tupledict__pos`, the position map key -> int;
// `_tupledict__keys`, the cached key list (a tuplelist) or None.
#pragma once

#include "module/api.h"

namespace rv {
namespace td {

PyObject* field_wild();
PyObject* field_pos();
PyObject* field_keys();

// The class bound to the module-level name `tupledict`.
py::object tupledict_class();

// keys(): the cached key list, built when it is None or empty: the keys in
// insertion order, stably sorted by recorded position (keys without one
// sort at len(positions) + 1).
py::object key_list(PyObject* self);

// self[key] = value, the class's own assignment (for the module's
// tupledict, its work without a method call).
void store(PyObject* self, PyObject* key, PyObject* value);

// Fills a tupledict that its caller has just made and alone holds, item by
// item as store() does: no other code can reach its fields meanwhile, so
// its position map is read once and its key list stays None.
class Filler {
 public:
  explicit Filler(PyObject* d);
  void store(PyObject* key, PyObject* value);

 private:
  PyObject* d_;     // borrowed: the caller holds it
  py::object pos_;  // its position map, or empty: each store goes through store()
};

// Drops the cached key list (after every change of the keys or positions).
void drop_keys(PyObject* self);

// setord(ord): positions 0 .. len(ord)-1 in the order of `ord`.
void set_order(PyObject* self, PyObject* ord);

// self[key], read as the dictionary's subscription reads it.
py::object value_of(PyObject* self, PyObject* key);

// keys().select(*vals): the matching keys in selection order.
py::object matching_keys(PyObject* self, PyObject* vals);

}  // namespace td
}  // namespace rv
