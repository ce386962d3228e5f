// The matrix products of MLinExpr in both orders: self @ other (the
// expression on the left) and other @ self (on the right) share their
// algorithms, mirrored.
#pragma once

#include "module/api.h"

namespace rv {

// With a constant matrix M (numpy array or sparse matrix): compact from
// the merged block where the product's shape allows, else from a full copy
// of self by the full-layout branch of the same side.
py::object constant_product_compact(PyObject* self, PyObject* M, bool self_left);
// The cell-by-cell product of a full self with M, normalised; the zero
// expression for an empty product; the size warning for large operands.
py::object constant_product_full(PyObject* self, PyObject* M, bool self_left);
// With an MVar y: an MQuadExpr, compact for a single cell.
py::object mvar_product_compact(PyObject* self, PyObject* y, bool self_left);
py::object mvar_product_full(PyObject* self, PyObject* y, bool self_left);

// The dispatchers __matmul__ (self_left) and __rmatmul__: the branch by the
// layout of self and the operand's kind, or NotImplemented. A self that the
// compact route does not take is converted to the full layout first.
py::object product_dispatch(PyObject* self, PyObject* other, bool self_left);

}  // namespace rv
