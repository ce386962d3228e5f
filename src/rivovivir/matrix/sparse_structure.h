// The structure of a scipy sparse matrix, checked before anything reads it:
// scipy's constructors take index pointers and indices as they are given
// (and a user may change them afterwards), and its own conversions write
// through out-of-range indices unchecked.
#pragma once

#include "module/api.h"

namespace rv {

// Refuses (ValueError "The sparse matrix is malformed: ...") a matrix whose
// index pointers are out of order or beyond its entries, whose indices or
// coordinates leave its shape, whose blocks do not tile it, or whose arrays
// do not fit one another. dok matrices hold nothing that can point outside
// them.
void check_sparse_structure(PyObject* A);

// check_sparse_structure(o) when o is a scipy sparse matrix, unless it is
// of the format `unless_format` (whose reader checks it itself).
void refuse_malformed_sparse(PyObject* o, const char* unless_format = nullptr);

}  // namespace rv
