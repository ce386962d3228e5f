// MQuadExpr: an n-dimensional array of quadratic expressions.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kMQuadExprDoc =
    "\n"
    "    Matrix quadratic expression handle, acting as an array of QuadExpr objects.\n"
    "    Objects of this class are the result of operations (addition,\n"
    "    multiplication, matrix multiplication) on MVar and MLinExpr objects;\n"
    "    an all-zero expression is created with the class method\n"
    "    MQuadExpr.zeros().\n"
    "\n"
    "    Many concepts, properties and methods of the MQuadExpr class mirror\n"
    "    their equivalents in the ndarray class of NumPy.  For concepts such\n"
    "    as shape, dimensions and broadcasting, please refer to the NumPy\n"
    "    documentation.\n"
    "    ";

const ClassDef kMQuadExprClass{
    "MQuadExpr",
    nullptr,
    {"object"},
    kMQuadExprDoc,
    {
        {Binding::Value, "__array_priority__", "100"},
        {Binding::Value, "_keep_compact", "1"},
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Property, "shape"},
        {Binding::Property, "ndim"},
        {Binding::Property, "size"},
        {Binding::Property, "_is_compact"},
        {Binding::Static, "_allows_compact"},
        {Binding::Method, "item"},
        {Binding::Method, "_add_quadpart"},
        {Binding::Method, "_concat_quadparts"},
        {Binding::Method, "_extract_xQy"},
        {Binding::Method, "_extract_quadexpr"},
        {Binding::Method, "_to_full"},
        {Binding::Method, "_convert_to_full"},
        {Binding::ClassMethod, "zeros"},
        {Binding::ClassMethod, "_zeros_full"},
        {Binding::ClassMethod, "_from_mvar_times_mvar"},
        {Binding::ClassMethod, "_from_quad_expr"},
        {Binding::ClassMethod, "_from_quadfun"},
        {Binding::ClassMethod, "_from_quadfun_compact"},
        {Binding::ClassMethod, "_from_quadfun_full"},
        {Binding::ClassMethod, "_from_mlinexpr"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "__setitem__"},
        {Binding::Method, "_setitem_linear"},
        {Binding::Method, "_setitem_mquadexpr"},
        {Binding::Method, "copy"},
        {Binding::Method, "_copy_compact"},
        {Binding::Method, "_copy_quadparts"},
        {Binding::Method, "_copy_full"},
        {Binding::Method, "_normalize"},
        {Binding::Method, "_flatten"},
        {Binding::Method, "sum"},
        {Binding::Method, "__iadd__"},
        {Binding::Method, "_iadd_compact_mquadexpr"},
        {Binding::Method, "_iadd_full_mquadexpr"},
        {Binding::Method, "__add__"},
        {Binding::Method, "_add_full_mlinexpr"},
        {Binding::Method, "_add_compact_mquadexpr"},
        {Binding::Method, "_add_full_mquadexpr"},
        {Binding::Method, "_add_compact_mlinexpr"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__isub__"},
        {Binding::Method, "__itruediv__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "__imul__"},
        {Binding::Method, "_imul_compact_scalar"},
        {Binding::Method, "_imul_compact_ndarray"},
        {Binding::Method, "_imul_full_scalar"},
        {Binding::Method, "_imul_full_ndarray"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "__rmul__"},
        {Binding::Method, "_mul_compact_ndarray"},
        {Binding::Method, "_mul_full_ndarray"},
        {Binding::Method, "__matmul__"},
        {Binding::Method, "_matmul_compact_ndarray_or_spmatrix"},
        {Binding::Method, "_matmul_full_ndarray_or_spmatrix"},
        {Binding::Method, "__rmatmul__"},
        {Binding::Method, "_rmatmul_compact_ndarray_or_spmatrix"},
        {Binding::Method, "_rmatmul_full_ndarray_or_spmatrix"},
        {Binding::Method, "getValue"},
        {Binding::Method, "_getConstant"},
        {Binding::Method, "clear"},
        {Binding::Static, "_clear_quad_array"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
        {Binding::Method, "__pos__"},
        {Binding::Method, "__neg__"},
    },
};
const ClassRegistration kRegistration(kMQuadExprClass);

const char* const kDoc_shape =
    "The shape of the expression, as a tuple of ints";

const char* const kDoc_ndim =
    "The number of dimensions of this expression";

const char* const kDoc_size =
    "The number of elements in this expression";

const char* const kDoc_item =
    "\n"
    "        ROUTINE:\n"
    "          item()\n"
    "\n"
    "        PURPOSE:\n"
    "          For an MQuadExpr of size 1, return a copy of its only element\n"
    "          as a QuadExpr object.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          mqe = 2 * x**2 + 1\n"
    "          mqe[0, 1]         # a 0-D MQuadExpr\n"
    "          mqe[0, 1].item()  # a copy of the QuadExpr object it holds\n"
    "\n"
    "        NOTES:\n"
    "          Works only for an MQuadExpr of size 1; any other size raises a\n"
    "          ValueError.\n"
    "        ";

const char* const kDoc_zeros =
    "\n"
    "        ROUTINE:\n"
    "          zeros(shape)\n"
    "\n"
    "        PURPOSE:\n"
    "          Construct an all-zero MQuadExpr object of given shape.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          shape: (int, or tuple of ints):  The requested shape.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MQuadExpr object, filled with zeros.\n"
    "\n"
    "        EXAMPLE:\n"
    "          mqe = pm.MQuadExpr.zeros(3)\n"
    "          x = model.addMVar(3)\n"
    "          mqe += 2 * x * x\n"
    "        ";

const char* const kDoc_copy =
    "\n"
    "        ROUTINE:\n"
    "          copy()\n"
    "\n"
    "        PURPOSE:\n"
    "          Create a copy of this expression.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          orig = 2 * model.addMVar(3)**2 + 1.0\n"
    "          dup = orig.copy()\n"
    "          dup += 2.0  # leaves 'orig' untouched\n"
    "        ";

const char* const kDoc_sum =
    "\n"
    "        ROUTINE:\n"
    "          sum(axis=None)\n"
    "\n"
    "        PURPOSE:\n"
    "          Sum the elements of this matrix quadratic expression.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          axis (int, optional): The axis to sum along.  None (the\n"
    "            default) sums along all axes.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MQuadExpr representing the sum.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 2))\n"
    "          mqe = x * x + 1\n"
    "          print(mqe.sum(axis=0))  # sum along the rows\n"
    "          print(mqe.sum(axis=1))  # sum along the columns\n"
    "          print(mqe.sum())        # sum of all elements, a 0-D MQuadExpr\n"
    "        ";

const char* const kDoc_getValue =
    "\n"
    "        ROUTINE:\n"
    "          getValue()\n"
    "\n"
    "        PURPOSE:\n"
    "          Compute the value of this expression at the current solution.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          The values of all elements, as a NumPy ndarray of the shape\n"
    "          of this expression.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          mqe = x * x + 2 * x\n"
    "          model.optimize()\n"
    "          print(mqe.getValue())\n"
    "        ";

const char* const kDoc_clear =
    "\n"
    "        ROUTINE:\n"
    "          clear()\n"
    "\n"
    "        PURPOSE:\n"
    "          Reset this expression to all-zero.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar(3)\n"
    "          mqe = x * x + 1\n"
    "          mqe.clear()  # each of the three elements is now the constant 0.0\n"
    "        ";

RV_MEMBER(mquadexpr_dunder_init, "MQuadExpr.__init__", "(self, qearr=None, quadparts=None, ndle=None)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__init__");
}

RV_MEMBER(mquadexpr_dunder_repr, "MQuadExpr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__repr__");
}

RV_MEMBER(mquadexpr_shape, "MQuadExpr.shape", "(self)", kDoc_shape) {
  raise(PyExc_NotImplementedError, "MQuadExpr.shape");
}

RV_MEMBER(mquadexpr_ndim, "MQuadExpr.ndim", "(self)", kDoc_ndim) {
  raise(PyExc_NotImplementedError, "MQuadExpr.ndim");
}

RV_MEMBER(mquadexpr_size, "MQuadExpr.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "MQuadExpr.size");
}

RV_MEMBER(mquadexpr_internal_is_compact, "MQuadExpr._is_compact", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._is_compact");
}

RV_MEMBER(mquadexpr_internal_allows_compact, "MQuadExpr._allows_compact", "(shape)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._allows_compact");
}

RV_MEMBER(mquadexpr_item, "MQuadExpr.item", "(self)", kDoc_item) {
  raise(PyExc_NotImplementedError, "MQuadExpr.item");
}

RV_MEMBER(mquadexpr_internal_add_quadpart, "MQuadExpr._add_quadpart", "(self, x, Q, y)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._add_quadpart");
}

RV_MEMBER(mquadexpr_internal_concat_quadparts, "MQuadExpr._concat_quadparts", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._concat_quadparts");
}

RV_MEMBER(mquadexpr_internal_extract_xQy, "MQuadExpr._extract_xQy", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._extract_xQy");
}

RV_MEMBER(mquadexpr_internal_extract_quadexpr, "MQuadExpr._extract_quadexpr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._extract_quadexpr");
}

RV_MEMBER(mquadexpr_internal_to_full, "MQuadExpr._to_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._to_full");
}

RV_MEMBER(mquadexpr_internal_convert_to_full, "MQuadExpr._convert_to_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._convert_to_full");
}

RV_MEMBER(mquadexpr_zeros, "MQuadExpr.zeros", "(cls, shape)", kDoc_zeros) {
  raise(PyExc_NotImplementedError, "MQuadExpr.zeros");
}

RV_MEMBER(mquadexpr_internal_zeros_full, "MQuadExpr._zeros_full", "(cls, shape)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._zeros_full");
}

RV_MEMBER(mquadexpr_internal_from_mvar_times_mvar, "MQuadExpr._from_mvar_times_mvar", "(cls, mvar_left, mvar_right, force_full=False)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._from_mvar_times_mvar");
}

RV_MEMBER(mquadexpr_internal_from_quad_expr, "MQuadExpr._from_quad_expr", "(cls, qe)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._from_quad_expr");
}

RV_MEMBER(mquadexpr_internal_from_quadfun, "MQuadExpr._from_quadfun", "(cls, x, Q, y, c=None, z=None, d=None)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._from_quadfun");
}

RV_MEMBER(mquadexpr_internal_from_quadfun_compact, "MQuadExpr._from_quadfun_compact", "(cls, x, Q, y, ndle)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._from_quadfun_compact");
}

RV_MEMBER(mquadexpr_internal_from_quadfun_full, "MQuadExpr._from_quadfun_full", "(cls, x, Q, y, ndle)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._from_quadfun_full");
}

RV_MEMBER(mquadexpr_internal_from_mlinexpr, "MQuadExpr._from_mlinexpr", "(cls, ndle, force_full=False)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._from_mlinexpr");
}

RV_MEMBER(mquadexpr_dunder_getitem, "MQuadExpr.__getitem__", "(self, obj)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__getitem__");
}

RV_MEMBER(mquadexpr_dunder_setitem, "MQuadExpr.__setitem__", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__setitem__");
}

RV_MEMBER(mquadexpr_internal_setitem_linear, "MQuadExpr._setitem_linear", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._setitem_linear");
}

RV_MEMBER(mquadexpr_internal_setitem_mquadexpr, "MQuadExpr._setitem_mquadexpr", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._setitem_mquadexpr");
}

RV_MEMBER(mquadexpr_copy, "MQuadExpr.copy", "(self)", kDoc_copy) {
  raise(PyExc_NotImplementedError, "MQuadExpr.copy");
}

RV_MEMBER(mquadexpr_internal_copy_compact, "MQuadExpr._copy_compact", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._copy_compact");
}

RV_MEMBER(mquadexpr_internal_copy_quadparts, "MQuadExpr._copy_quadparts", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._copy_quadparts");
}

RV_MEMBER(mquadexpr_internal_copy_full, "MQuadExpr._copy_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._copy_full");
}

RV_MEMBER(mquadexpr_internal_normalize, "MQuadExpr._normalize", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._normalize");
}

RV_MEMBER(mquadexpr_internal_flatten, "MQuadExpr._flatten", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._flatten");
}

RV_MEMBER(mquadexpr_sum, "MQuadExpr.sum", "(self, axis=None)", kDoc_sum) {
  raise(PyExc_NotImplementedError, "MQuadExpr.sum");
}

RV_MEMBER(mquadexpr_dunder_iadd, "MQuadExpr.__iadd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__iadd__");
}

RV_MEMBER(mquadexpr_internal_iadd_compact_mquadexpr, "MQuadExpr._iadd_compact_mquadexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._iadd_compact_mquadexpr");
}

RV_MEMBER(mquadexpr_internal_iadd_full_mquadexpr, "MQuadExpr._iadd_full_mquadexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._iadd_full_mquadexpr");
}

RV_MEMBER(mquadexpr_dunder_add, "MQuadExpr.__add__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__add__");
}

RV_MEMBER(mquadexpr_internal_add_full_mlinexpr, "MQuadExpr._add_full_mlinexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._add_full_mlinexpr");
}

RV_MEMBER(mquadexpr_internal_add_compact_mquadexpr, "MQuadExpr._add_compact_mquadexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._add_compact_mquadexpr");
}

RV_MEMBER(mquadexpr_internal_add_full_mquadexpr, "MQuadExpr._add_full_mquadexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._add_full_mquadexpr");
}

RV_MEMBER(mquadexpr_internal_add_compact_mlinexpr, "MQuadExpr._add_compact_mlinexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._add_compact_mlinexpr");
}

RV_MEMBER(mquadexpr_dunder_radd, "MQuadExpr.__radd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__radd__");
}

RV_MEMBER(mquadexpr_dunder_sub, "MQuadExpr.__sub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__sub__");
}

RV_MEMBER(mquadexpr_dunder_rsub, "MQuadExpr.__rsub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__rsub__");
}

RV_MEMBER(mquadexpr_dunder_isub, "MQuadExpr.__isub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__isub__");
}

RV_MEMBER(mquadexpr_dunder_itruediv, "MQuadExpr.__itruediv__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__itruediv__");
}

RV_MEMBER(mquadexpr_dunder_truediv, "MQuadExpr.__truediv__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__truediv__");
}

RV_MEMBER(mquadexpr_dunder_imul, "MQuadExpr.__imul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__imul__");
}

RV_MEMBER(mquadexpr_internal_imul_compact_scalar, "MQuadExpr._imul_compact_scalar", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._imul_compact_scalar");
}

RV_MEMBER(mquadexpr_internal_imul_compact_ndarray, "MQuadExpr._imul_compact_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._imul_compact_ndarray");
}

RV_MEMBER(mquadexpr_internal_imul_full_scalar, "MQuadExpr._imul_full_scalar", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._imul_full_scalar");
}

RV_MEMBER(mquadexpr_internal_imul_full_ndarray, "MQuadExpr._imul_full_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._imul_full_ndarray");
}

RV_MEMBER(mquadexpr_dunder_mul, "MQuadExpr.__mul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__mul__");
}

RV_MEMBER(mquadexpr_dunder_rmul, "MQuadExpr.__rmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__rmul__");
}

RV_MEMBER(mquadexpr_internal_mul_compact_ndarray, "MQuadExpr._mul_compact_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._mul_compact_ndarray");
}

RV_MEMBER(mquadexpr_internal_mul_full_ndarray, "MQuadExpr._mul_full_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._mul_full_ndarray");
}

RV_MEMBER(mquadexpr_dunder_matmul, "MQuadExpr.__matmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__matmul__");
}

RV_MEMBER(mquadexpr_internal_matmul_compact_ndarray_or_spmatrix, "MQuadExpr._matmul_compact_ndarray_or_spmatrix", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._matmul_compact_ndarray_or_spmatrix");
}

RV_MEMBER(mquadexpr_internal_matmul_full_ndarray_or_spmatrix, "MQuadExpr._matmul_full_ndarray_or_spmatrix", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._matmul_full_ndarray_or_spmatrix");
}

RV_MEMBER(mquadexpr_dunder_rmatmul, "MQuadExpr.__rmatmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__rmatmul__");
}

RV_MEMBER(mquadexpr_internal_rmatmul_compact_ndarray_or_spmatrix, "MQuadExpr._rmatmul_compact_ndarray_or_spmatrix", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._rmatmul_compact_ndarray_or_spmatrix");
}

RV_MEMBER(mquadexpr_internal_rmatmul_full_ndarray_or_spmatrix, "MQuadExpr._rmatmul_full_ndarray_or_spmatrix", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._rmatmul_full_ndarray_or_spmatrix");
}

RV_MEMBER(mquadexpr_getValue, "MQuadExpr.getValue", "(self)", kDoc_getValue) {
  raise(PyExc_NotImplementedError, "MQuadExpr.getValue");
}

RV_MEMBER(mquadexpr_internal_getConstant, "MQuadExpr._getConstant", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._getConstant");
}

RV_MEMBER(mquadexpr_clear, "MQuadExpr.clear", "(self)", kDoc_clear) {
  raise(PyExc_NotImplementedError, "MQuadExpr.clear");
}

RV_MEMBER(mquadexpr_internal_clear_quad_array, "MQuadExpr._clear_quad_array", "(qearr)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr._clear_quad_array");
}

RV_MEMBER(mquadexpr_dunder_le, "MQuadExpr.__le__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__le__");
}

RV_MEMBER(mquadexpr_dunder_ge, "MQuadExpr.__ge__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__ge__");
}

RV_MEMBER(mquadexpr_dunder_eq, "MQuadExpr.__eq__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__eq__");
}

RV_MEMBER(mquadexpr_dunder_ne, "MQuadExpr.__ne__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__ne__");
}

RV_MEMBER(mquadexpr_dunder_pos, "MQuadExpr.__pos__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__pos__");
}

RV_MEMBER(mquadexpr_dunder_neg, "MQuadExpr.__neg__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQuadExpr.__neg__");
}

}  // namespace
}  // namespace rv
