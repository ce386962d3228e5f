// Lazy walks over a tupledict: the iterators returned by iteritems,
// iterkeys, itervalues and __iter__, and the term sequences that sum and
// prod hand to quicksum. Values are read when the walk reaches them.
#pragma once

#include "module/api.h"

namespace rv {
namespace td {

// Keys, values or (key, value) pairs of the keys matching `pattern` (a
// tuple; empty: all keys in key order). The key list is taken at the first
// step and walked to its end.
enum class Yield { Keys, Values, Items };
py::object walk_selection(PyObject* self, PyObject* pattern, Yield what);

// Keys, values or pairs of the keys of the list `keys`, in its order.
py::object walk_listed(PyObject* self, PyObject* keys, Yield what);

// Terms of prod:
//   c * self[k] for each (k, c) of the iterator `pairs` with k in self;
//   coefs[k] * self[k] for each k of the list `keys` with k in coefs;
//   coefs[i] * self[i] for each position i of the list `coefs` with i in self.
py::object walk_terms_by_pairs(PyObject* self, PyObject* pairs);
py::object walk_terms_by_keys(PyObject* self, PyObject* keys, PyObject* coefs);
py::object walk_terms_by_positions(PyObject* self, PyObject* coefs);

}  // namespace td
}  // namespace rv
