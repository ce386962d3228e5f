// The coefficient blocks of compact expressions put side by side.
#pragma once

#include "module/api.h"

namespace rv {

// scipy.sparse.hstack(matrices, format="csr") for a list of matrices: row i
// of the result holds row i of every block in turn, each block's columns
// shifted past those of the blocks before it. Two or more csr_matrix
// blocks of one row count are laid out here in one pass, with the result
// scipy's hstack gives; anything else goes to scipy.
py::object side_by_side(PyObject* matrices);

// scipy.sparse.csr_matrix(A, dtype=float64, copy=True) for a float64 numpy
// array of one or two dimensions (one row for one dimension): its nonzero
// entries row by row, made in one pass. Null for anything else.
py::object csr_of_dense(PyObject* A);

}  // namespace rv

namespace rv {

// left + right, or left - right with `subtract`, for two operands of one
// shape that each are an MVar or a compact MLinExpr with variables (the
// module's own classes, compact expressions kept), with one cell or more
// and a shape the compact layout allows: the compact sum the operators
// make, built from the operands' blocks directly, without the expression
// of an MVar or the negated copy of a subtracted operand in between. The
// parts of an MLinExpr operand are merged in place, as the operators do.
// Null when the operands are of another kind: the caller takes the
// general road.
py::object fused_sum(PyObject* left, PyObject* right, bool subtract);

}  // namespace rv
