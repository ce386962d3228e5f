// MLinExpr matrix products with the expression on the right: a constant
// matrix or an MVar on the left, the mirror of the products on the left.
#include "matrix/mlinexpr_matmul.h"

namespace rv {
namespace {

RV_MEMBER(mlinexpr_internal_rmatmul_compact_spmatrix_or_ndarray, "MLinExpr._rmatmul_compact_spmatrix_or_ndarray", "(self, spmat)", nullptr) {
  return constant_product_compact(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mlinexpr_internal_rmatmul_full_spmatrix_or_ndarray, "MLinExpr._rmatmul_full_spmatrix_or_ndarray", "(self, other)", nullptr) {
  return constant_product_full(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mlinexpr_internal_rmatmul_compact_mvar, "MLinExpr._rmatmul_compact_mvar", "(self, y)", nullptr) {
  return mvar_product_compact(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mlinexpr_internal_rmatmul_full_mvar, "MLinExpr._rmatmul_full_mvar", "(self, y)", nullptr) {
  return mvar_product_full(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mlinexpr_dunder_rmatmul, "MLinExpr.__rmatmul__", "(self, other)", nullptr) {
  return product_dispatch(a.raw(0), a.raw(1), false);
}

}  // namespace
}  // namespace rv
