// MLinExpr sums over axes and values at the current solution.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/ndarray.h"
#include "matrix/reduction.h"

namespace rv {
namespace {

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

// Appends the terms and constant of a flat summand to a cell of the sum.
void add_into(PyObject* sum, PyObject* summand) {
  LinExprObject* s = as_linexpr(linexpr_cell(sum));
  LinExprObject* t = as_linexpr(linexpr_cell(summand));
  // Only the constant and the two lists are read, so anything the summand still holds in its cont
  // field must have been flattened into them before.
  s->constant += t->constant;
  PyObject* target_coeffs = field_list(lin::coeffs_field(s));
  PyObject* target_vars = field_list(lin::vars_field(s));
  Py_ssize_t end = PyList_GET_SIZE(target_coeffs);
  // Assigning to the empty slice at the end extends the list in place. Coefficients and variables
  // grow by the same count and stay parallel: [1, 2] and [5] give [1, 2, 5]. A variable present in
  // both cells stays as two terms.
  check(PyList_SetSlice(target_coeffs, end, end, field_list(lin::coeffs_field(t))));
  end = PyList_GET_SIZE(target_vars);
  check(PyList_SetSlice(target_vars, end, end, field_list(lin::vars_field(t))));
}

RV_MEMBER(mlinexpr_sum, "MLinExpr.sum", "(self, axis=None)", kDoc_sum) {
  PyObject* self = a.raw(0);
  // The sum works on cells, so a compact expression is changed to the full layout and stays in it
  // afterwards.
  convert_to_full(self);
  py::object cells = expr_cells(self);
  SumAxes axes = sum_axes(a.raw(1), cells.ptr());
  // The result starts as cells with no terms that belong to no other expression, so add_into can
  // write to them freely. Summing shape (2, 3) along axis 0 gives three cells that take two
  // summands each.
  py::object out = zeros_full(mlinexpr_class().ptr(), axes.result_shape.ptr());
  // This has to come before reduce_cells, because add_into does not look at the cont field.
  call_method(self, RV_STR("_flatten"));
  py::object targets_arr = expr_cells(out.ptr());
  ObjectCells summands(cells.ptr()), targets(targets_arr.ptr());
  reduce_cells(summands, targets, axes.map, add_into);
  return out;
}

RV_MEMBER(mlinexpr_getValue, "MLinExpr.getValue", "(self)", kDoc_getValue) {
  PyObject* self = a.raw(0);
  if (is_compact(self)) {
    // The constants are copied because the last step adds into this array; without the copy,
    // asking for the value would change the expression.
    py::object result = call_method(expr_const(self).ptr(), RV_STR("copy"));
    Block block = merged_block(self);
    if (!block.A) return result;
    // The compact value is computed as A @ X + b in numbers, without building cells, and the
    // expression keeps its layout.
    py::object values = checked(PyObject_GetAttr(block.x.ptr(), RV_STR("X")));
    py::object product = checked(PyNumber_MatrixMultiply(block.A.ptr(), values.ptr()));
    py::object shape = checked(PyObject_GetAttr(result.ptr(), RV_STR("shape")));
    // The product has one entry per row in a flat array, while the constants may have shape (3,
    // 1). Adding (3,) to that would broadcast to (3, 3) and fail, so the shape is matched first.
    py::object shaped = call_method(product.ptr(), RV_STR("reshape"), shape.ptr());
    return checked(PyNumber_InPlaceAdd(result.ptr(), shaped.ptr()));
  }
  py::object cells = expr_cells(self);
  // Each cell is checked before any value is computed; the name passed here appears in the error
  // for a cell that is None.
  std::vector<py::object> all = linexpr_cells(cells.ptr(), "getValue");
  py::object shape = checked(PyObject_GetAttr(cells.ptr(), RV_STR("shape")));
  py::object out = empty_array(shape.ptr(), "float64");
  DoubleArray values(out.ptr(), true);
  for (size_t i = 0; i < all.size(); ++i) values.data()[i] = to_double(lin::value(all[i].ptr()).ptr());
  return out;
}

}  // namespace
}  // namespace rv
