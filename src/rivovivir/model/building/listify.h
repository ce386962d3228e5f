// Keys and per-key options of an indexed family (the nested class
// Model.__listify and addVars): index sets become the list of keys, and an
// option becomes one value per key.
#pragma once

#include "module/api.h"

namespace rv {

// The keys of the index arguments (a tuple): an exact int n stands for
// 0 .. n-1; one argument gives its items as they are, several give the
// cartesian product in argument order (last fastest), each key a tuple in
// which an item of exact type tuple is spliced one level. IndexError for no
// argument, the interpreter's TypeError for one that cannot be iterated.
py::object index_keys(PyObject* indexes);

// flatten(x): nested lists and tuples spliced level by level until a level
// holds a text, an item that cannot be iterated, or stops changing.
py::object flatten_values(PyObject* x);

// listify() given the option's value: a dict gives its entry for each of
// the keys (`dflt` when it has none), a text or a non-iterable value is
// repeated n times, any other iterable gives flatten(list(value)), whatever
// its length.
py::object spread_option(PyObject* keys, Py_ssize_t n, PyObject* value, PyObject* dflt);

}  // namespace rv
