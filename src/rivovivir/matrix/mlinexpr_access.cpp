// MLinExpr shape queries, item, text form and indexing.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/array_text.h"
#include "matrix/ndarray.h"
#include "matrix/selection.h"

namespace rv {
namespace {

const char* const kDoc_ndim = "The number of dimensions of this expression";

const char* const kDoc_shape = "The shape of the expression, as a tuple of ints";

const char* const kDoc_size = "The number of elements in this expression";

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

// The array that answers the dimension queries: b in the compact layout,
// the cells in the full one.
py::object layout_array(PyObject* self) { return is_compact(self) ? expr_const(self) : expr_cells(self); }

RV_MEMBER(mlinexpr_ndim, "MLinExpr.ndim", "(self)", kDoc_ndim) {
  return checked(PyObject_GetAttr(layout_array(a.raw(0)).ptr(), RV_STR("ndim")));
}

RV_MEMBER(mlinexpr_shape, "MLinExpr.shape", "(self)", kDoc_shape) {
  PyObject* self = a.raw(0);
  if (is_compact(self)) {
    py::object b = expr_const(self);
    py::object np = numpy_module();
    py::object matrix = checked(PyObject_GetAttr(np.ptr(), RV_STR("matrix")));
    int r = PyObject_IsInstance(b.ptr(), matrix.ptr());
    check(r);
    if (r) raise(PyExc_TypeError, "the constants of an MLinExpr must not be a numpy.matrix");
    return checked(PyObject_GetAttr(b.ptr(), RV_STR("shape")));
  }
  return checked(PyObject_GetAttr(expr_cells(self).ptr(), RV_STR("shape")));
}

RV_MEMBER(mlinexpr_size, "MLinExpr.size", "(self)", kDoc_size) {
  return checked(PyObject_GetAttr(layout_array(a.raw(0)).ptr(), RV_STR("size")));
}

// Reads b without testing the layout, so it is meant for compact expressions. The size is the row
// count of the matrix parts: b of shape (3,) gives 3, a 0-D b gives 1.
RV_MEMBER(mlinexpr_internal_leading_adim, "MLinExpr._leading_adim", "(self)", nullptr) {
  return checked(PyObject_GetAttr(expr_const(a.raw(0)).ptr(), RV_STR("size")));
}

// The copy of the sole cell of a full expression.
py::object sole_cell(PyObject* full) {
  py::object cells = expr_cells(full);
  // numpy's item() without arguments raises ValueError unless there is exactly one element; this
  // is the size test of MLinExpr.item.
  py::object cell = checked(PyObject_CallMethodNoArgs(cells.ptr(), RV_STR("item")));
  return copy_linexpr(linexpr_cell(cell.ptr(), "copy"));
}

RV_MEMBER(mlinexpr_item, "MLinExpr.item", "(self)", kDoc_item) {
  PyObject* self = a.raw(0);
  // The expansion is a temporary that lives until sole_cell returns; self keeps its compact
  // layout.
  if (is_compact(self)) return sole_cell(to_full(self).ptr());
  return sole_cell(self);
}

RV_MEMBER(mlinexpr_dunder_repr, "MLinExpr.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  const char* mark = "";
  py::object target = borrowed(self);
  if (is_compact(self)) {
    py::object parts = expr_parts(self);
    Py_ssize_t n = PyObject_Length(parts.ptr());
    if (n < 0) throw PythonError{};
    // The layout shows only as blanks before the closing bracket: none for full, one for compact
    // without parts, two for one part, three for more. A compact expression of shape (2,) with one
    // part prints as "<MLinExpr (2,)  >".
    mark = n == 0 ? " " : n == 1 ? "  " : "   ";
    target = to_full(self);
  }
  py::object body = expression_cells_text(expr_cells(target.ptr()).ptr());
  py::object shape = expr_shape(target.ptr());
  return checked(PyUnicode_FromFormat("<MLinExpr %S%s>\n%U", shape.ptr(), mark, body.ptr()));
}

RV_MEMBER(mlinexpr_dunder_getitem, "MLinExpr.__getitem__", "(self, obj)", nullptr) {
  PyObject* self = a.raw(0);
  // Indexing switches self to the full layout for good, although it looks like a read: a view can
  // share cells with self only if self holds cells.
  convert_to_full(self);
  py::object cells = expr_cells(self);
  py::object sub = checked(PyObject_GetItem(cells.ptr(), a.raw(1)));
  py::object cls = mlinexpr_class();
  // When the index picks a single cell, numpy returns the bare LinExpr and not an array, so it is
  // wrapped to keep the result an MLinExpr of shape ().
  if (is_linexpr(sub.ptr())) return make_full(cls.ptr(), zero_d_cell(sub.ptr()));
  py::object result = make_full(cls.ptr(), sub);
  // A selection with an array of its own gets cells of its own; a view
  // shares the cells of self.
  if (selection_owns_cells(a.raw(1), sub.ptr(), cells.ptr())) return copy_of(result.ptr());
  return result;
}

}  // namespace
}  // namespace rv
