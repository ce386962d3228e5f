// MLinExpr matrix products: with constant matrices (an MLinExpr, compact
// from the merged block where the result's shape allows), and with MVar or
// MLinExpr operands (an MQuadExpr, compact only for a single cell). This
// unit holds the products with the expression on the left and the
// algorithms both orders share.
#include "matrix/mlinexpr_matmul.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

// The operands are passed in written order, not self first, because the contraction rule depends
// on it: (2,) @ (2, 3) has shape (3,), while the same two operands swapped do not conform.
py::object product_shape(PyObject* left, PyObject* right) {
  py::object left_shape = checked(PyObject_GetAttr(left, RV_STR("shape")));
  py::object right_shape = checked(PyObject_GetAttr(right, RV_STR("shape")));
  return matmul_shape(left_shape.ptr(), right_shape.ptr(), true);
}

// The contracted extent, or an extent of the product, is 0.
bool empty_product(PyObject* left, PyObject* right, PyObject* shape) {
  // The contracted extent leaves no trace in the product's shape: (2, 0) @ (0, 3) has shape (2, 3)
  // although each of its cells is an empty sum. That is why the operands are tested as well as the
  // shape.
  std::vector<Py_ssize_t> l = shape_of(left), r = shape_of(right);
  if (l.back() == 0 || r.front() == 0) return true;
  for (Py_ssize_t d : extents_of(shape))
    if (d == 0) return true;
  return false;
}

// For a sparse matrix only the stored values are tested, since the implicit zeros are finite. A
// matrix without entries passes, because all() of an empty array is true.
void refuse_nonfinite_matrix(PyObject* M) {
  py::object np = numpy_module();
  py::object values = is_sparse(M) ? checked(PyObject_GetAttr(M, RV_STR("data"))) : borrowed(M);
  py::object finite = np.attr("isfinite")(values).attr("all")();
  if (!PyObject_IsTrue(finite.ptr())) raise_invalid_argument("Multiplier is infinite or NaN");
}

// numpy's matrix product of two object arrays, in the given order.
py::object cell_product(PyObject* self_cells, PyObject* other_cells, bool self_left) {
  PyObject* left = self_left ? self_cells : other_cells;
  PyObject* right = self_left ? other_cells : self_cells;
  CollectionPause pause;
  // For two one-dimensional operands numpy returns the bare cell object instead of an array, so
  // the result goes through as_cell_array before a caller reads its cells.
  return as_cell_array(checked(PyNumber_MatrixMultiply(left, right)));
}

// The result of linexpr_cells is dropped here; the call stands for its check of the cells, made
// before numpy starts multiplying them.
py::object checked_cells(PyObject* self) {
  py::object cells = expr_cells(self);
  linexpr_cells(cells.ptr());
  return cells;
}

// The block of the product's part from the merged A of self: for self @ M,
// Mᵀ A for a vector or row and Mᵀ ⊗ A for a column; for M @ self, M A for
// a vector or column and M ⊗ A for a row. Row r belongs to cell r of the
// product in row-major order.
py::object product_block(PyObject* M, PyObject* A, PyObject* self, bool self_left) {
  std::vector<Py_ssize_t> s = shape_of(self);
  // A column of 3 cells times the 1×1 matrix [[2]] shows why the Kronecker form is needed: Mᵀ has
  // one column and A three rows, so Mᵀ A does not conform, while Mᵀ ⊗ A is 2A with one row for
  // each cell.
  bool kron = self_left ? (s.size() == 2 && s[0] != 1) : (s.size() == 2 && s[0] == 1);
  py::object factor = self_left ? checked(PyObject_GetAttr(M, RV_STR("T"))) : borrowed(M);
  if (!kron) return checked(PyNumber_MatrixMultiply(factor.ptr(), A));
  py::object sp = sparse_module();
  return sp.attr("kron")(factor, py::handle(A), py::arg("format") = "csr");
}

// (left, Q, right) with Q a coordinate-format copy of A.
py::object quad_triple(py::object left, PyObject* A, py::object right) {
  py::object sp = sparse_module();
  // The copy gives Q arrays of its own, so a later change to Q or to A cannot reach the other.
  py::object Q = sp.attr("coo_matrix")(py::handle(A), py::arg("copy") = true);
  return checked(PyTuple_Pack(3, left.ptr(), Q.ptr(), right.ptr()));
}

}  // namespace

py::object constant_product_compact(PyObject* self, PyObject* M, bool self_left) {
  py::object shape = self_left ? product_shape(self, M) : product_shape(M, self);
  if (!allows_compact(shape.ptr())) {
    // Works on a full copy, so self keeps its compact layout. The branch is called by name with
    // the same side as this call.
    py::object full = to_full(self);
    return call_method(full.ptr(), self_left ? RV_STR("_matmul_full_spmatrix_or_ndarray")
                                             : RV_STR("_rmatmul_full_spmatrix_or_ndarray"), M);
  }
  // Must precede the products below: a NaN or infinity in M would otherwise spread into the
  // constants and the coefficients.
  refuse_nonfinite_matrix(M);
  py::object b = expr_const(self);
  // Constants and coefficients are multiplied separately. With b = [1, 2] and M = [[3], [4]] the
  // constant is 1·3 + 2·4 = 11, and product_block combines the rows of A with the same factors,
  // 3·row 0 + 4·row 1.
  py::object b_out = checked(self_left ? PyNumber_MatrixMultiply(b.ptr(), M)
                                       : PyNumber_MatrixMultiply(M, b.ptr()));
  py::object np = numpy_module();
  py::object cls = mlinexpr_class();
  // The result starts with constants only; its variable part is appended further down. asarray is
  // needed because the product of two vectors is a scalar, not an array.
  py::object result = cls.attr("_from_compact_affine_expr")(py::arg("b") = np.attr("asarray")(b_out));
  Block block = merged_block(self);
  Py_ssize_t cells = expr_size(result.ptr());
  if (!block.A || cells == 0) return result;  // an expression without cells holds no part
  py::object A = fresh_csr(product_block(M, block.A.ptr(), self, self_left).ptr());
  check_block_rows(shape_of(A.ptr())[0], cells);
  // The result takes a copy of x, so it does not share the MVar object with the merged block of
  // self.
  append_part(result.ptr(), std::move(A), call_method(block.x.ptr(), RV_STR("copy")));
  return result;
}

py::object constant_product_full(PyObject* self, PyObject* M, bool self_left) {
  py::object self_shape = expr_shape(self);
  py::object m_shape = checked(PyObject_GetAttr(M, RV_STR("shape")));
  // The product on the left warns before it looks at the shapes, the one
  // on the right only for a product that has cells.
  if (self_left) warn_chained_products(self_shape.ptr(), m_shape.ptr());
  PyObject* left = self_left ? self : M;
  PyObject* right = self_left ? M : self;
  py::object shape = product_shape(left, right);
  // Returns before M is made dense and before the cells of self are read; a full expression of
  // zeros needs neither.
  if (empty_product(left, right, shape.ptr())) return zeros(mlinexpr_class().ptr(), shape.ptr());
  if (!self_left) warn_chained_products(self_shape.ptr(), m_shape.ptr());
  // numpy's product of object arrays needs a dense operand, so a sparse M is expanded in full
  // here, implicit zeros included.
  py::object dense = is_sparse(M) ? call_method(M, RV_STR("toarray")) : borrowed(M);
  py::object cells = checked_cells(self);
  py::object product = cell_product(cells.ptr(), dense.ptr(), self_left);
  linexpr_cells(product.ptr());
  py::object result = make_full(mlinexpr_class().ptr(), std::move(product));
  call_method(result.ptr(), RV_STR("_normalize"));
  return result;
}

// For a single cell, (b + A x)·y = b·y + yᵀ A x. The first term becomes the linear part and the
// second one quadratic triple. Both orders give the same triple, since a single cell's sum of
// products does not depend on the side.
py::object mvar_product_compact(PyObject* self, PyObject* y, bool self_left) {
  py::object shape = self_left ? product_shape(self, y) : product_shape(y, self);
  if (!quad_allows_compact(shape.ptr())) {
    py::object full = to_full(self);
    return call_method(full.ptr(), self_left ? RV_STR("_matmul_full_mvar") : RV_STR("_rmatmul_full_mvar"), y);
  }
  Block block = merged_block(self);
  py::object b = expr_const(self);
  py::object linear = checked(self_left ? PyNumber_MatrixMultiply(b.ptr(), y)
                                        : PyNumber_MatrixMultiply(y, b.ptr()));
  py::object quadparts = checked(PyList_New(0));
  // Without a merged block self is constant, and the product is the linear part alone with an
  // empty list of triples.
  if (block.A) {
    // Row k of A belongs to cell k of self, which meets entry k of y, so y is flattened whether it
    // is a vector, a row or a column. With A = [[2, 0], [0, 3]] the triple stands for 2·y0·x0 +
    // 3·y1·x1.
    py::object y_flat = new_mvar(mvar_cells(y).attr("reshape")(-1), false);
    py::object triple = quad_triple(std::move(y_flat), block.A.ptr(), call_method(block.x.ptr(), RV_STR("copy")));
    check(PyList_Append(quadparts.ptr(), triple.ptr()));
  }
  return make_quad_compact(std::move(quadparts), std::move(linear));
}

py::object mvar_product_full(PyObject* self, PyObject* y, bool self_left) {
  PyObject* left = self_left ? self : y;
  PyObject* right = self_left ? y : self;
  py::object shape = product_shape(left, right);
  if (empty_product(left, right, shape.ptr())) return quad_zeros(shape.ptr());
  py::object cells = checked_cells(self);
  // Each cell of numpy's product is a sum of expression times variable, which mixes quadratic and
  // linear terms; split_products takes them apart for the result.
  return split_products(cell_product(cells.ptr(), mvar_cells(y).ptr(), self_left));
}

py::object product_dispatch(PyObject* self, PyObject* given, bool self_left) {
  numpy_module();
  sparse_module();
  py::object operand = product_operand(given);
  PyObject* other = operand.ptr();
  bool compact = compact_route(self);
  // Changes the layout of self in place, and does so before the operand's kind is tested, so self
  // stays converted even when NotImplemented is returned.
  if (!compact) convert_to_full(self);
  const char* kind = nullptr;
  // An MLinExpr operand is matched only with self on the left: for two expressions Python calls
  // __matmul__ of the left one, which covers the pair.
  if (is_sparse(other) || is_ndarray(other))
    kind = "spmatrix_or_ndarray";
  else if (is_mvar(other))
    kind = "mvar";
  else if (self_left && is_mlinexpr(other))
    kind = "mlinexpr";
  // NotImplemented lets Python try the other operand's reflected method before it raises
  // TypeError.
  if (!kind) return not_implemented_value();
  // The name is put together from side, layout and kind, for example _matmul_compact_mvar or
  // _rmatmul_full_spmatrix_or_ndarray. Renaming a member therefore breaks the dispatch at run
  // time, not at compile time.
  py::object name = checked(PyUnicode_FromFormat("_%smatmul_%s_%s", self_left ? "" : "r",
                                                 compact ? "compact" : "full", kind));
  return call_method(self, name.ptr(), other);
}

namespace {

RV_MEMBER(mlinexpr_internal_matmul_compact_spmatrix_or_ndarray, "MLinExpr._matmul_compact_spmatrix_or_ndarray", "(self, spmat)", nullptr) {
  return constant_product_compact(a.raw(0), a.raw(1), true);
}

RV_MEMBER(mlinexpr_internal_matmul_full_spmatrix_or_ndarray, "MLinExpr._matmul_full_spmatrix_or_ndarray", "(self, other)", nullptr) {
  return constant_product_full(a.raw(0), a.raw(1), true);
}

RV_MEMBER(mlinexpr_internal_matmul_compact_mvar, "MLinExpr._matmul_compact_mvar", "(self, y)", nullptr) {
  return mvar_product_compact(a.raw(0), a.raw(1), true);
}

RV_MEMBER(mlinexpr_internal_matmul_full_mvar, "MLinExpr._matmul_full_mvar", "(self, y)", nullptr) {
  return mvar_product_full(a.raw(0), a.raw(1), true);
}

RV_MEMBER(mlinexpr_internal_matmul_compact_mlinexpr, "MLinExpr._matmul_compact_mlinexpr", "(self, ndle)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  py::object shape = product_shape(self, other);
  if (!is_compact(other) || !quad_allows_compact(shape.ptr())) {
    // Converts self in place, since the full branch reads its cells directly. The other operand is
    // left to that branch, which converts it itself.
    convert_to_full(self);
    return call_method(self, RV_STR("_matmul_full_mlinexpr"), other);
  }
  return call_method(self, RV_STR("_matmul_compact_mlinexpr_compact"), other);
}

// The single cell of (b + A x)ᵀ(d + C y) = b·d + (bᵀC) y + (dᵀA) x + xᵀ(AᵀC) y.
RV_MEMBER(mlinexpr_internal_matmul_compact_mlinexpr_compact, "MLinExpr._matmul_compact_mlinexpr_compact", "(self, ndle)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  // Called for its check of the shapes; the result is not needed for a single cell.
  product_shape(self, other);
  Block left = merged_block(self), right = merged_block(other);
  py::object b = expr_const(self), d = expr_const(other);
  py::object np = numpy_module();
  py::object b_out = np.attr("asarray")(checked(PyNumber_MatrixMultiply(b.ptr(), d.ptr())));
  py::object parts = checked(PyList_New(0));
  auto add_part = [&](py::object coefficients, const py::object& vars) {
    py::object part = checked(PyTuple_Pack(2, fresh_csr(coefficients.ptr()).ptr(), vars.ptr()));
    check(PyList_Append(parts.ptr(), part.ptr()));
  };
  if (right.A) add_part(checked(PyNumber_MatrixMultiply(b.ptr(), right.A.ptr())), right.x);
  if (left.A) {
    // For a column d the transpose is the row that multiplies A; for a vector it changes nothing.
    py::object dT = checked(PyObject_GetAttr(d.ptr(), RV_STR("T")));
    add_part(checked(PyNumber_MatrixMultiply(dT.ptr(), left.A.ptr())), left.x);
  }
  py::object linear = make_compact(mlinexpr_class().ptr(), std::move(parts), std::move(b_out));
  py::object quadparts = checked(PyList_New(0));
  if (left.A && right.A) {
    py::object AT = checked(PyObject_GetAttr(left.A.ptr(), RV_STR("T")));
    // Rows of Q index the variables of self and columns those of other. With A = [[1, 0], [0, 2]]
    // and C = [[3], [4]], AᵀC = [[3], [8]], that is 3·x0·y0 + 8·x1·y0.
    py::object Q = checked(PyNumber_MatrixMultiply(AT.ptr(), right.A.ptr()));
    py::object sp = sparse_module();
    // No copy is needed here, as Q is a new matrix that nothing else holds.
    py::object coo = sp.attr("coo_matrix")(Q, py::arg("copy") = false);
    py::object triple = checked(PyTuple_Pack(3, left.x.ptr(), coo.ptr(), right.x.ptr()));
    check(PyList_Append(quadparts.ptr(), triple.ptr()));
  }
  return make_quad_compact(std::move(quadparts), std::move(linear));
}

RV_MEMBER(mlinexpr_internal_matmul_full_mlinexpr, "MLinExpr._matmul_full_mlinexpr", "(self, ndle)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  py::object shape = product_shape(self, other);
  // An empty product returns before the warning and before the conversion, so other keeps its
  // layout in that case.
  if (empty_product(self, other, shape.ptr())) return quad_zeros(shape.ptr());
  py::object self_shape = expr_shape(self), other_shape = expr_shape(other);
  warn_chained_products(self_shape.ptr(), other_shape.ptr());
  // Converts the caller's operand in place, not a copy. Self must already be full when this method
  // is called.
  convert_to_full(other);
  py::object left = checked_cells(self), right = checked_cells(other);
  return split_products(cell_product(left.ptr(), right.ptr(), true));
}

RV_MEMBER(mlinexpr_dunder_matmul, "MLinExpr.__matmul__", "(self, other)", nullptr) {
  return product_dispatch(a.raw(0), a.raw(1), true);
}

}  // namespace
}  // namespace rv
