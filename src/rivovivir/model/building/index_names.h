// Element names of indexed families: prefix[key], the format of addVars,
// addConstrs and the matrix adders.
#pragma once

#include "module/api.h"

namespace rv {

// Model.__indexname(name, index): the empty text for a false prefix;
// otherwise "%s[%s]" of the prefix and the key text: a key of type exactly
// str whole, the str() of the items of any other iterable joined by ",",
// and str(key) for a key that cannot be iterated.
py::object index_name(PyObject* name, PyObject* index);

// The key text of index_name alone.
py::object key_text(PyObject* index);

}  // namespace rv
