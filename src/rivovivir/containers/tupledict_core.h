// What the members of tupledict and multidict share: the instance fields,
// the cached key list and its order, value reads and pattern matching.
//
// Fields of a tupledict (instance attributes): `wild`, the wildcard handed
// to the key list; `_tupledict__pos`, the position map key -> int;
// `_tupledict__keys`, the cached key list (a tuplelist) or None.
#pragma once

#include "module/api.h"

#include <vector>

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
// its position map is read once, its key list stays None, and the
// positions are recorded together by finish(), in store order, into a map
// sized for them. Should the class's assignment stop being its own, the
// positions stored so far are recorded and each further store goes through
// store().
class Filler {
 public:
  explicit Filler(PyObject* d);
  ~Filler();
  Filler(const Filler&) = delete;
  Filler& operator=(const Filler&) = delete;
  void store(PyObject* key, PyObject* value);
  // Records the positions not yet recorded; called after the last store.
  void finish();

 private:
  bool own_assignment();

  PyObject* d_;                  // borrowed: the caller holds it
  py::object pos_;               // its position map, or empty: each store goes through store()
  std::vector<PyObject*> keys_;  // stored keys (owned) whose positions are not recorded yet
  unsigned int checked_tag_ = 0;  // the class's version when its assignment was last found its own
};

// Drops the cached key list (after every change of the keys or positions).
void drop_keys(PyObject* self);

// setord(ord): positions 0 .. len(ord)-1 in the order of `ord`.
void set_order(PyObject* self, PyObject* ord);

// An empty position map with room for `n` entries.
py::object new_position_map(Py_ssize_t n);

// The value recording position `at` for `key`: the key itself when it is
// an int equal to `at`, else a new int kept in `made`. Borrowed.
PyObject* position_value(PyObject* key, Py_ssize_t at, py::object& made);

// self[key], read as the dictionary's subscription reads it.
py::object value_of(PyObject* self, PyObject* key);

// keys().select(*vals): the matching keys in selection order.
py::object matching_keys(PyObject* self, PyObject* vals);

}  // namespace td
}  // namespace rv
