// MQuadExpr sums over axes, values at the current solution, constants and
// clearing.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/quadexpr_api.h"
#include "matrix/reduction.h"

namespace rv {
namespace mq {
namespace {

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

// Appends the quadratic terms of a folded summand to a cell of the sum.
void gather(PyObject* sum, PyObject* summand) {
  // A term is spread over three parallel lists: entry i of coeffs, vars1 and vars2 belong
  // together. All three must grow by the same entries in the same order.
  QuadExprObject* s = as_quadexpr(quad_cell(sum));
  QuadExprObject* t = as_quadexpr(quad_cell(summand));
  PyObject* from[] = {field_list(t->coeffs), field_list(t->vars1), field_list(t->vars2)};
  PyObject* into[] = {field_list(s->coeffs), field_list(s->vars1), field_list(s->vars2)};
  for (int k = 0; k < 3; ++k) {
    Py_ssize_t end = PyList_GET_SIZE(into[k]);
    // Assigning to the empty slice at the end appends. A sum with 2 terms that receives 3 more
    // ends with 5, and repeated variable pairs stay separate entries.
    check(PyList_SetSlice(into[k], end, end, from[k]));
  }
}

RV_MEMBER(mquadexpr_sum, "MQuadExpr.sum", "(self, axis=None)", kDoc_sum) {
  PyObject* self = a.raw(0);
  PyObject* axis = a.raw(1);
  numpy_module();
  convert_to_full(self);
  py::object qearr = cells(self);
  SumAxes axes = sum_axes(axis, qearr.ptr());
  // The linear and quadratic parts are summed separately over the same axis argument. This call
  // covers the linear terms and constants, so gather has to move only quadratic terms.
  py::object linear_sum = call_method(linear_part(self).ptr(), RV_STR("sum"), axis);
  py::object out = call_method(cls().ptr(), RV_STR("_from_mlinexpr"), linear_sum.ptr(), Py_True);
  // Folding must come before the reduction, because gather reads just the three term lists of each
  // summand. The cells are folded in place, so qearr still refers to the right objects.
  call_method(self, RV_STR("_flatten"));
  // The sums are written by the axes of the cells summed: the cells they
  // go to must have the shape those axes give.
  py::object out_cells = cells(out.ptr());
  if (!is_ndarray(out_cells.ptr())) raise(PyExc_TypeError, "the sum of an MQuadExpr has no cells");
  py::object out_shape = checked(PyObject_GetAttr(out_cells.ptr(), RV_STR("shape")));
  int same_shape = PyObject_RichCompareBool(out_shape.ptr(), axes.result_shape.ptr(), Py_EQ);
  // The comparison returns -1 on error, which would count as true in the test below, so it is
  // checked first.
  check(same_shape);
  if (!same_shape)
    raise_format(PyExc_ValueError, "the sum of the linear part has shape %S, the sum of the cells %S",
                 out_shape.ptr(), axes.result_shape.ptr());
  ObjectCells summands(qearr.ptr()), sums(out_cells.ptr());
  CollectionPause pause;
  // The map tells which sum each summand goes to. For cells of shape (2, 3) and axis 0 there are
  // three sums, each gathering two summands.
  reduce_cells(summands, sums, axes.map, gather);
  return out;
}

RV_MEMBER(mquadexpr_getValue, "MQuadExpr.getValue", "(self)", kDoc_getValue) {
  PyObject* self = a.raw(0);
  py::object result = call_method(linear_part(self).ptr(), RV_STR("getValue"));
  if (is_compact(self)) {
    Part p = merged_part(self);
    // Without a quadratic part, the linear value is already the answer.
    if (!p) return result;
    py::object xv = checked(PyObject_GetAttr(p.x.ptr(), RV_STR("X")));
    py::object yv = checked(PyObject_GetAttr(p.y.ptr(), RV_STR("X")));
    // The quadratic value is x'Qy at the solution. With x = y = (1, 2) and Q = diag(3, 4), xQ is
    // (3, 8) and the product with y is 3 + 16 = 19.
    py::object xQ = checked(PyNumber_MatrixMultiply(xv.ptr(), p.Q.ptr()));
    py::object xQy = checked(PyNumber_MatrixMultiply(xQ.ptr(), yv.ptr()));
    return checked(PyNumber_InPlaceAdd(result.ptr(), xQy.ptr()));
  }
  py::object qearr = cells(self);
  std::vector<py::object> all = quad_cells(qearr.ptr(), "getValue");
  py::object shape = checked(PyObject_GetAttr(qearr.ptr(), RV_STR("shape")));
  py::object values = empty_array(shape.ptr(), "float64");
  {
    // The inner block ends the lifetime of this array accessor before the values are used in the
    // addition below.
    DoubleArray out(values.ptr(), true);
    for (size_t i = 0; i < all.size(); ++i) {
      PyObject* cell = all[i].ptr();
      // Both routes give a Python number, which to_double turns into the entry at the cell's own
      // position.
      py::object v = is_exact_quadexpr(cell) ? quad::own::value(cell) : call_method(cell, RV_STR("getValue"));
      out.data()[i] = to_double(v.ptr());
    }
  }
  return checked(PyNumber_InPlaceAdd(result.ptr(), values.ptr()));
}

RV_MEMBER(mquadexpr_internal_getConstant, "MQuadExpr._getConstant", "(self)", nullptr) {
  // Constants are read from the linear part alone, so the layout of the quadratic part does not
  // matter.
  return call_method(linear_part(a.raw(0)).ptr(), RV_STR("getConstant"));
}

void clear_cells(PyObject* qearr) {
  // The QuadExpr objects are emptied and not replaced, so any view that shares them becomes zero
  // too. An array without cells is refused.
  for (py::object& cell : nonempty_quad_cells(qearr, "clear")) quad::clear(cell.ptr());
}

RV_MEMBER(mquadexpr_clear, "MQuadExpr.clear", "(self)", kDoc_clear) {
  PyObject* self = a.raw(0);
  call_method(linear_part(self).ptr(), RV_STR("clear"));
  if (is_compact(self)) {
    // The compact layout gets a new empty list, and the old list is not modified, so other holders
    // of it keep their parts.
    py::object none = checked(PyList_New(0));
    check(PyObject_SetAttr(self, RV_STR("_quadparts"), none.ptr()));
  } else {
    clear_cells(cells(self).ptr());
  }
  return py::none();
}

// This member takes the cell array itself instead of an expression, so no linear part is cleared.
RV_MEMBER(mquadexpr_internal_clear_quad_array, "MQuadExpr._clear_quad_array", "(qearr)", nullptr) {
  numpy_module();
  clear_cells(a.raw(0));
  return py::none();
}

}  // namespace
}  // namespace mq
}  // namespace rv
