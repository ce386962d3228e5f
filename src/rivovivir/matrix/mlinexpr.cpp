// MLinExpr: an n-dimensional array of linear expressions.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kMLinExprDoc =
    "\n"
    "    Matrix linear expression handle, acting as an array of LinExpr objects.\n"
    "    Such objects arise from operations with MVar objects\n"
    "    (addition, multiplication, matrix multiplication and others); the\n"
    "    function MLinExpr.zeros() makes an all-zero expression.\n"
    "\n"
    "    Many concepts, properties and methods of the MLinExpr class mirror\n"
    "    their equivalents in the ndarray class of NumPy.  For concepts such\n"
    "    as shape, dimensions and broadcasting, please refer to the NumPy\n"
    "    documentation.\n"
    "    ";

const ClassDef kMLinExprClass{
    "MLinExpr",
    nullptr,
    {"object"},
    kMLinExprDoc,
    {
        {Binding::Value, "__array_priority__", "100"},
        {Binding::Value, "_keep_compact", "1"},
        {Binding::Method, "__init__"},
        {Binding::Property, "_is_compact"},
        {Binding::Static, "_allows_compact"},
        {Binding::ClassMethod, "zeros"},
        {Binding::ClassMethod, "_zeros_full"},
        {Binding::Method, "_concat_matmulparts"},
        {Binding::Method, "_extract_Axb"},
        {Binding::Method, "_convert_to_full"},
        {Binding::Method, "_to_full"},
        {Binding::ClassMethod, "_from_compact_affine_expr"},
        {Binding::Method, "_add_matmul_part"},
        {Binding::ClassMethod, "_from_matmul_right"},
        {Binding::ClassMethod, "_from_matmul_left"},
        {Binding::ClassMethod, "_from_matmul_right_ndarray"},
        {Binding::ClassMethod, "_from_matmul_right_spmatrix"},
        {Binding::ClassMethod, "_from_matmul_left_ndarray"},
        {Binding::ClassMethod, "_from_matmul_left_spmatrix"},
        {Binding::ClassMethod, "_from_mvar"},
        {Binding::ClassMethod, "_from_mvar_compact"},
        {Binding::ClassMethod, "_from_mvar_full"},
        {Binding::ClassMethod, "_from_var"},
        {Binding::ClassMethod, "_from_linexpr"},
        {Binding::ClassMethod, "_from_linexprs"},
        {Binding::Method, "__repr__"},
        {Binding::Property, "ndim"},
        {Binding::Property, "shape"},
        {Binding::Property, "size"},
        {Binding::Property, "_leading_adim"},
        {Binding::Method, "item"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "__setitem__"},
        {Binding::Method, "_setitem_linexpr"},
        {Binding::Method, "_setitem_mlinexpr"},
        {Binding::Method, "_setitem_iaddable"},
        {Binding::Method, "__add__"},
        {Binding::Method, "_add_compact_mlinexpr"},
        {Binding::Method, "_add_compact_mlinexpr_compact"},
        {Binding::Method, "_add_full_mlinexpr"},
        {Binding::Method, "_add_full_ndarray"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__iadd__"},
        {Binding::Method, "_iadd_compact_mlinexpr_compact"},
        {Binding::Method, "_iadd_compact_var"},
        {Binding::Method, "_iadd_compact_linexpr"},
        {Binding::Method, "_iadd_compact_mlinexpr"},
        {Binding::Method, "_iadd_full_scalar"},
        {Binding::Method, "_iadd_full_ndarray"},
        {Binding::Method, "_iadd_full_mlinexpr"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__isub__"},
        {Binding::Method, "__itruediv__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "__imul__"},
        {Binding::Method, "_imul_compact_scalar"},
        {Binding::Method, "_imul_compact_ndarray"},
        {Binding::Method, "_imul_compact_spmatrix"},
        {Binding::Method, "_imul_full_spmatrix"},
        {Binding::Method, "_imul_scalar"},
        {Binding::Method, "_imul_ndarray"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "_mul_compact_ndarray"},
        {Binding::Method, "_mul_ndarray_numpy"},
        {Binding::Method, "_mul_full_mlinexpr_mvar"},
        {Binding::Method, "__rmul__"},
        {Binding::Static, "_split_lin_quad"},
        {Binding::Method, "__matmul__"},
        {Binding::Method, "_matmul_compact_spmatrix_or_ndarray"},
        {Binding::Method, "_matmul_full_spmatrix_or_ndarray"},
        {Binding::Method, "_matmul_compact_mvar"},
        {Binding::Method, "_matmul_full_mvar"},
        {Binding::Method, "_matmul_compact_mlinexpr"},
        {Binding::Method, "_matmul_compact_mlinexpr_compact"},
        {Binding::Method, "_matmul_full_mlinexpr"},
        {Binding::Method, "__rmatmul__"},
        {Binding::Method, "_rmatmul_compact_spmatrix_or_ndarray"},
        {Binding::Method, "_rmatmul_full_spmatrix_or_ndarray"},
        {Binding::Method, "_rmatmul_full_mvar"},
        {Binding::Method, "_rmatmul_compact_mvar"},
        {Binding::Method, "__pos__"},
        {Binding::Method, "__neg__"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
        {Binding::Method, "clear"},
        {Binding::Method, "_clear_compact"},
        {Binding::Method, "_clear_full"},
        {Binding::Method, "getConstant"},
        {Binding::Method, "copy"},
        {Binding::Method, "_copy_compact"},
        {Binding::Method, "_copy_full"},
        {Binding::Method, "_flatten"},
        {Binding::Method, "_normalize"},
        {Binding::Method, "sum"},
        {Binding::Method, "getValue"},
    },
};
const ClassRegistration kRegistration(kMLinExprClass);

RV_MEMBER(mlinexpr_dunder_add, "MLinExpr.__add__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__add__");
}

RV_MEMBER(mlinexpr_internal_add_compact_mlinexpr, "MLinExpr._add_compact_mlinexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._add_compact_mlinexpr");
}

RV_MEMBER(mlinexpr_internal_add_compact_mlinexpr_compact, "MLinExpr._add_compact_mlinexpr_compact", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._add_compact_mlinexpr_compact");
}

RV_MEMBER(mlinexpr_internal_add_full_mlinexpr, "MLinExpr._add_full_mlinexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._add_full_mlinexpr");
}

RV_MEMBER(mlinexpr_internal_add_full_ndarray, "MLinExpr._add_full_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._add_full_ndarray");
}

RV_MEMBER(mlinexpr_dunder_radd, "MLinExpr.__radd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__radd__");
}

RV_MEMBER(mlinexpr_dunder_sub, "MLinExpr.__sub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__sub__");
}

RV_MEMBER(mlinexpr_dunder_rsub, "MLinExpr.__rsub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__rsub__");
}

RV_MEMBER(mlinexpr_dunder_isub, "MLinExpr.__isub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__isub__");
}

RV_MEMBER(mlinexpr_dunder_itruediv, "MLinExpr.__itruediv__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__itruediv__");
}

RV_MEMBER(mlinexpr_dunder_truediv, "MLinExpr.__truediv__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__truediv__");
}

RV_MEMBER(mlinexpr_dunder_imul, "MLinExpr.__imul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__imul__");
}

RV_MEMBER(mlinexpr_internal_imul_compact_scalar, "MLinExpr._imul_compact_scalar", "(self, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._imul_compact_scalar");
}

RV_MEMBER(mlinexpr_internal_imul_compact_ndarray, "MLinExpr._imul_compact_ndarray", "(self, arr)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._imul_compact_ndarray");
}

RV_MEMBER(mlinexpr_internal_imul_compact_spmatrix, "MLinExpr._imul_compact_spmatrix", "(self, spmat)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._imul_compact_spmatrix");
}

RV_MEMBER(mlinexpr_internal_imul_full_spmatrix, "MLinExpr._imul_full_spmatrix", "(self, spmat)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._imul_full_spmatrix");
}

RV_MEMBER(mlinexpr_internal_imul_scalar, "MLinExpr._imul_scalar", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._imul_scalar");
}

RV_MEMBER(mlinexpr_internal_imul_ndarray, "MLinExpr._imul_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._imul_ndarray");
}

RV_MEMBER(mlinexpr_dunder_mul, "MLinExpr.__mul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__mul__");
}

RV_MEMBER(mlinexpr_internal_mul_compact_ndarray, "MLinExpr._mul_compact_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._mul_compact_ndarray");
}

RV_MEMBER(mlinexpr_internal_mul_ndarray_numpy, "MLinExpr._mul_ndarray_numpy", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._mul_ndarray_numpy");
}

RV_MEMBER(mlinexpr_internal_mul_full_mlinexpr_mvar, "MLinExpr._mul_full_mlinexpr_mvar", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._mul_full_mlinexpr_mvar");
}

RV_MEMBER(mlinexpr_dunder_rmul, "MLinExpr.__rmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__rmul__");
}

RV_MEMBER(mlinexpr_internal_split_lin_quad, "MLinExpr._split_lin_quad", "(mixarr)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._split_lin_quad");
}

RV_MEMBER(mlinexpr_dunder_matmul, "MLinExpr.__matmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__matmul__");
}

RV_MEMBER(mlinexpr_internal_matmul_compact_spmatrix_or_ndarray, "MLinExpr._matmul_compact_spmatrix_or_ndarray", "(self, spmat)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_compact_spmatrix_or_ndarray");
}

RV_MEMBER(mlinexpr_internal_matmul_full_spmatrix_or_ndarray, "MLinExpr._matmul_full_spmatrix_or_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_full_spmatrix_or_ndarray");
}

RV_MEMBER(mlinexpr_internal_matmul_compact_mvar, "MLinExpr._matmul_compact_mvar", "(self, y)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_compact_mvar");
}

RV_MEMBER(mlinexpr_internal_matmul_full_mvar, "MLinExpr._matmul_full_mvar", "(self, y)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_full_mvar");
}

RV_MEMBER(mlinexpr_internal_matmul_compact_mlinexpr, "MLinExpr._matmul_compact_mlinexpr", "(self, ndle)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_compact_mlinexpr");
}

RV_MEMBER(mlinexpr_internal_matmul_compact_mlinexpr_compact, "MLinExpr._matmul_compact_mlinexpr_compact", "(self, ndle)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_compact_mlinexpr_compact");
}

RV_MEMBER(mlinexpr_internal_matmul_full_mlinexpr, "MLinExpr._matmul_full_mlinexpr", "(self, ndle)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._matmul_full_mlinexpr");
}

RV_MEMBER(mlinexpr_dunder_rmatmul, "MLinExpr.__rmatmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__rmatmul__");
}

RV_MEMBER(mlinexpr_internal_rmatmul_compact_spmatrix_or_ndarray, "MLinExpr._rmatmul_compact_spmatrix_or_ndarray", "(self, spmat)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._rmatmul_compact_spmatrix_or_ndarray");
}

RV_MEMBER(mlinexpr_internal_rmatmul_full_spmatrix_or_ndarray, "MLinExpr._rmatmul_full_spmatrix_or_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._rmatmul_full_spmatrix_or_ndarray");
}

RV_MEMBER(mlinexpr_internal_rmatmul_full_mvar, "MLinExpr._rmatmul_full_mvar", "(self, y)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._rmatmul_full_mvar");
}

RV_MEMBER(mlinexpr_internal_rmatmul_compact_mvar, "MLinExpr._rmatmul_compact_mvar", "(self, y)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._rmatmul_compact_mvar");
}

RV_MEMBER(mlinexpr_dunder_pos, "MLinExpr.__pos__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__pos__");
}

RV_MEMBER(mlinexpr_dunder_neg, "MLinExpr.__neg__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__neg__");
}

RV_MEMBER(mlinexpr_dunder_le, "MLinExpr.__le__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__le__");
}

RV_MEMBER(mlinexpr_dunder_ge, "MLinExpr.__ge__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__ge__");
}

RV_MEMBER(mlinexpr_dunder_eq, "MLinExpr.__eq__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__eq__");
}

RV_MEMBER(mlinexpr_dunder_ne, "MLinExpr.__ne__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__ne__");
}

}  // namespace
}  // namespace rv
