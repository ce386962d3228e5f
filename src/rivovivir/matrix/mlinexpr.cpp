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

const char* const kDoc_zeros =
    "\n"
    "        ROUTINE:\n"
    "          zeros(shape)\n"
    "\n"
    "        PURPOSE:\n"
    "          Create an all-zero MLinExpr of the given shape.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          shape (int, or tuple of ints): The shape of the expression.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MLinExpr object whose elements are all zero.\n"
    "\n"
    "        EXAMPLE:\n"
    "          mle = pm.MLinExpr.zeros(3)\n"
    "          x = model.addMVar(3)\n"
    "          mle += 2 * x\n"
    "        ";

const char* const kDoc_ndim =
    "The number of dimensions of this expression";

const char* const kDoc_shape =
    "The shape of the expression, as a tuple of ints";

const char* const kDoc_size =
    "The number of elements in this expression";

const char* const kDoc_item =
    "\n"
    "        ROUTINE:\n"
    "          item()\n"
    "\n"
    "        PURPOSE:\n"
    "          For an MLinExpr of size 1, return a copy of its only element\n"
    "          as a LinExpr object.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        EXAMPLE:\n"
    "          mle = 2 * model.addMVar((2, 2)) + 1\n"
    "          mle[0, 1]         # a 0-D MLinExpr holding one LinExpr object\n"
    "          mle[0, 1].item()  # a copy of that LinExpr object\n"
    "\n"
    "        NOTES:\n"
    "          Works only for an MLinExpr of size 1; any other size raises a\n"
    "          ValueError.\n"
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
    "          mle = 2 * x + 1\n"
    "          mle.clear()  # each of the three elements is now the constant 0.0\n"
    "        ";

const char* const kDoc_getConstant =
    "\n"
    "        ROUTINE:\n"
    "          getConstant()\n"
    "\n"
    "        PURPOSE:\n"
    "          Return the constant term from this matrix linear expression.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          Constant for expression.\n"
    "\n"
    "        EXAMPLE:\n"
    "          A = numpy.full((2, 3), 1.0)\n"
    "          b = numpy.full(2, 5.0)\n"
    "          x = model.addMVar(3)\n"
    "          mle = A @ x + b\n"
    "          print(mle.getConstant())  # prints b\n"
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
    "          orig = 2 * model.addMVar(3) + 1.0\n"
    "          dup = orig.copy()\n"
    "          dup += 2.0  # 'orig' stays as it was\n"
    "        ";

const char* const kDoc_sum =
    "\n"
    "        ROUTINE:\n"
    "          sum(axis=None)\n"
    "\n"
    "        PURPOSE:\n"
    "          Sum the elements of this matrix linear expression.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          axis (int, optional): The axis to sum along.  None (the\n"
    "            default) sums along all axes.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MLinExpr representing the sum.\n"
    "\n"
    "        EXAMPLE:\n"
    "          mle = 2 * model.addMVar((2, 2)) + 1\n"
    "          print(mle.sum(axis=0))  # sum along the rows\n"
    "          print(mle.sum(axis=1))  # sum along the columns\n"
    "          print(mle.sum())        # sum of all elements, a 0-D MLinExpr\n"
    "        ";

const char* const kDoc_getValue =
    "\n"
    "        ROUTINE:\n"
    "          getValue()\n"
    "\n"
    "        PURPOSE:\n"
    "          Compute the value of this expression, using the current solution.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          None.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          The computed matrix expression value, as a NumPy ndarray.\n"
    "\n"
    "        EXAMPLE:\n"
    "          A = numpy.full((2, 3), 1.0)\n"
    "          b = numpy.full(2, 5.0)\n"
    "          x = model.addMVar(3)\n"
    "          mle = A @ x + b\n"
    "          model.optimize()\n"
    "          print(mle.getValue())\n"
    "        ";

RV_MEMBER(mlinexpr_dunder_init, "MLinExpr.__init__", "(self, wraponly=None, matmulparts=None, b=None)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__init__");
}

RV_MEMBER(mlinexpr_internal_is_compact, "MLinExpr._is_compact", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._is_compact");
}

RV_MEMBER(mlinexpr_internal_allows_compact, "MLinExpr._allows_compact", "(shape)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._allows_compact");
}

RV_MEMBER(mlinexpr_zeros, "MLinExpr.zeros", "(cls, shape)", kDoc_zeros) {
  raise(PyExc_NotImplementedError, "MLinExpr.zeros");
}

RV_MEMBER(mlinexpr_internal_zeros_full, "MLinExpr._zeros_full", "(cls, shape)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._zeros_full");
}

RV_MEMBER(mlinexpr_internal_concat_matmulparts, "MLinExpr._concat_matmulparts", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._concat_matmulparts");
}

RV_MEMBER(mlinexpr_internal_extract_Axb, "MLinExpr._extract_Axb", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._extract_Axb");
}

RV_MEMBER(mlinexpr_internal_convert_to_full, "MLinExpr._convert_to_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._convert_to_full");
}

RV_MEMBER(mlinexpr_internal_to_full, "MLinExpr._to_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._to_full");
}

RV_MEMBER(mlinexpr_internal_from_compact_affine_expr, "MLinExpr._from_compact_affine_expr", "(cls, x_left=None, A=None, x_right=None, b=None)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_compact_affine_expr");
}

RV_MEMBER(mlinexpr_internal_add_matmul_part, "MLinExpr._add_matmul_part", "(self, A, x)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._add_matmul_part");
}

RV_MEMBER(mlinexpr_internal_from_matmul_right, "MLinExpr._from_matmul_right", "(cls, A, x)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_matmul_right");
}

RV_MEMBER(mlinexpr_internal_from_matmul_left, "MLinExpr._from_matmul_left", "(cls, x, A)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_matmul_left");
}

RV_MEMBER(mlinexpr_internal_from_matmul_right_ndarray, "MLinExpr._from_matmul_right_ndarray", "(cls, A, x)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_matmul_right_ndarray");
}

RV_MEMBER(mlinexpr_internal_from_matmul_right_spmatrix, "MLinExpr._from_matmul_right_spmatrix", "(cls, A, x)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_matmul_right_spmatrix");
}

RV_MEMBER(mlinexpr_internal_from_matmul_left_ndarray, "MLinExpr._from_matmul_left_ndarray", "(cls, x, A)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_matmul_left_ndarray");
}

RV_MEMBER(mlinexpr_internal_from_matmul_left_spmatrix, "MLinExpr._from_matmul_left_spmatrix", "(cls, x, A)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_matmul_left_spmatrix");
}

RV_MEMBER(mlinexpr_internal_from_mvar, "MLinExpr._from_mvar", "(cls, fromobj, force_full=False)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_mvar");
}

RV_MEMBER(mlinexpr_internal_from_mvar_compact, "MLinExpr._from_mvar_compact", "(cls, x)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_mvar_compact");
}

RV_MEMBER(mlinexpr_internal_from_mvar_full, "MLinExpr._from_mvar_full", "(cls, fromobj)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_mvar_full");
}

RV_MEMBER(mlinexpr_internal_from_var, "MLinExpr._from_var", "(cls, fromobj)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_var");
}

RV_MEMBER(mlinexpr_internal_from_linexpr, "MLinExpr._from_linexpr", "(cls, fromobj)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_linexpr");
}

RV_MEMBER(mlinexpr_internal_from_linexprs, "MLinExpr._from_linexprs", "(cls, les)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._from_linexprs");
}

RV_MEMBER(mlinexpr_dunder_repr, "MLinExpr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__repr__");
}

RV_MEMBER(mlinexpr_ndim, "MLinExpr.ndim", "(self)", kDoc_ndim) {
  raise(PyExc_NotImplementedError, "MLinExpr.ndim");
}

RV_MEMBER(mlinexpr_shape, "MLinExpr.shape", "(self)", kDoc_shape) {
  raise(PyExc_NotImplementedError, "MLinExpr.shape");
}

RV_MEMBER(mlinexpr_size, "MLinExpr.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "MLinExpr.size");
}

RV_MEMBER(mlinexpr_internal_leading_adim, "MLinExpr._leading_adim", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._leading_adim");
}

RV_MEMBER(mlinexpr_item, "MLinExpr.item", "(self)", kDoc_item) {
  raise(PyExc_NotImplementedError, "MLinExpr.item");
}

RV_MEMBER(mlinexpr_dunder_getitem, "MLinExpr.__getitem__", "(self, obj)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__getitem__");
}

RV_MEMBER(mlinexpr_dunder_setitem, "MLinExpr.__setitem__", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__setitem__");
}

RV_MEMBER(mlinexpr_internal_setitem_linexpr, "MLinExpr._setitem_linexpr", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._setitem_linexpr");
}

RV_MEMBER(mlinexpr_internal_setitem_mlinexpr, "MLinExpr._setitem_mlinexpr", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._setitem_mlinexpr");
}

RV_MEMBER(mlinexpr_internal_setitem_iaddable, "MLinExpr._setitem_iaddable", "(self, obj, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._setitem_iaddable");
}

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

RV_MEMBER(mlinexpr_dunder_iadd, "MLinExpr.__iadd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr.__iadd__");
}

RV_MEMBER(mlinexpr_internal_iadd_compact_mlinexpr_compact, "MLinExpr._iadd_compact_mlinexpr_compact", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_compact_mlinexpr_compact");
}

RV_MEMBER(mlinexpr_internal_iadd_compact_var, "MLinExpr._iadd_compact_var", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_compact_var");
}

RV_MEMBER(mlinexpr_internal_iadd_compact_linexpr, "MLinExpr._iadd_compact_linexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_compact_linexpr");
}

RV_MEMBER(mlinexpr_internal_iadd_compact_mlinexpr, "MLinExpr._iadd_compact_mlinexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_compact_mlinexpr");
}

RV_MEMBER(mlinexpr_internal_iadd_full_scalar, "MLinExpr._iadd_full_scalar", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_full_scalar");
}

RV_MEMBER(mlinexpr_internal_iadd_full_ndarray, "MLinExpr._iadd_full_ndarray", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_full_ndarray");
}

RV_MEMBER(mlinexpr_internal_iadd_full_mlinexpr, "MLinExpr._iadd_full_mlinexpr", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._iadd_full_mlinexpr");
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

RV_MEMBER(mlinexpr_clear, "MLinExpr.clear", "(self)", kDoc_clear) {
  raise(PyExc_NotImplementedError, "MLinExpr.clear");
}

RV_MEMBER(mlinexpr_internal_clear_compact, "MLinExpr._clear_compact", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._clear_compact");
}

RV_MEMBER(mlinexpr_internal_clear_full, "MLinExpr._clear_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._clear_full");
}

RV_MEMBER(mlinexpr_getConstant, "MLinExpr.getConstant", "(self)", kDoc_getConstant) {
  raise(PyExc_NotImplementedError, "MLinExpr.getConstant");
}

RV_MEMBER(mlinexpr_copy, "MLinExpr.copy", "(self)", kDoc_copy) {
  raise(PyExc_NotImplementedError, "MLinExpr.copy");
}

RV_MEMBER(mlinexpr_internal_copy_compact, "MLinExpr._copy_compact", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._copy_compact");
}

RV_MEMBER(mlinexpr_internal_copy_full, "MLinExpr._copy_full", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._copy_full");
}

RV_MEMBER(mlinexpr_internal_flatten, "MLinExpr._flatten", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._flatten");
}

RV_MEMBER(mlinexpr_internal_normalize, "MLinExpr._normalize", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MLinExpr._normalize");
}

RV_MEMBER(mlinexpr_sum, "MLinExpr.sum", "(self, axis=None)", kDoc_sum) {
  raise(PyExc_NotImplementedError, "MLinExpr.sum");
}

RV_MEMBER(mlinexpr_getValue, "MLinExpr.getValue", "(self)", kDoc_getValue) {
  raise(PyExc_NotImplementedError, "MLinExpr.getValue");
}

}  // namespace
}  // namespace rv
