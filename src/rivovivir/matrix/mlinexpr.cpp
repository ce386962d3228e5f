// MLinExpr: an n-dimensional array of linear expressions.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Unlike the MConstr text, this one opens with a line break, so all of its text lines carry the
// same four-space margin. inspect.getdoc() drops the empty first line and that margin; the raw
// __doc__ keeps both. Keep the margin even when adding lines, or help() will show the rest of the
// text shifted to the right.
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

// Expressions have two layouts, compact (matrix parts plus constants b) and full (an array of
// LinExpr cells), and many operators here come with a branch for either. Operators reach branches
// by their Python names: __add__ calls _add_compact_mlinexpr or _add_full_mlinexpr through the
// object. A renamed or dropped entry therefore still compiles and fails only when that branch is
// taken. The priority of 100 lies above the 0 of a plain ndarray, so ndarray + expression is left
// to __radd__ here instead of numpy adding cell by cell. Static entries receive neither instance
// nor class.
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
// Runs at static initialisation and needs the table above it to be complete by then, which the
// order of definition within this file ensures. The language fixes no such order between source
// files, so nothing here may count on the members defined in mlinexpr_access.cpp or
// mlinexpr_add.cpp being set up earlier. The unnamed namespace keeps this object apart from the
// one of the same name in mconstr.cpp.
const ClassRegistration kRegistration(kMLinExprClass);

}  // namespace
}  // namespace rv
