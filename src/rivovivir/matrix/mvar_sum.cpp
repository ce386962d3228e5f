// MVar.sum and the comparisons that make constraints under construction.
#include "matrix/mvar_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/ndarray.h"
#include "matrix/reduction.h"
#include "matrix/shapes.h"

#include <vector>

namespace rv {
namespace {

const char* const kDoc_sum =
    "\n"
    "        ROUTINE:\n"
    "          sum(axis=None)\n"
    "\n"
    "        PURPOSE:\n"
    "          Sum the variables of this MVar.\n"
    "\n"
    "        ARGUMENTS:\n"
    "          axis (int, or tuple of ints, optional): The axis or axes to sum\n"
    "            along.  None (the default) sums along all axes.\n"
    "\n"
    "        RETURN VALUE:\n"
    "          An MLinExpr holding the sums; its shape is the shape of this\n"
    "          MVar without the summed axes.\n"
    "\n"
    "        EXAMPLE:\n"
    "          x = model.addMVar((2, 3))\n"
    "          s0 = x.sum(axis=0)  # shape (3,)\n"
    "          s1 = x.sum(axis=1)  # shape (2,)\n"
    "          total = x.sum()     # shape ()\n"
    "\n"
    "        NOTES:\n"
    "          An axis beyond the dimensions of this MVar raises a\n"
    "          PelmoraError.\n"
    "        ";

// One term (1.0, var) appended to a cell of the sum, through the lists
// themselves: no operator, no check of the variable.
void append_term(PyObject* cell, PyObject* var) {
  PyObject* coeffs;
  PyObject* vars;
  // Keep the two lists alive until the appends are done when they come from attribute lookups; in
  // the other branch the cell itself holds them.
  py::object held_coeffs, held_vars;
  if (is_linexpr(cell)) {
    coeffs = field_list(lin::coeffs_field(as_linexpr(cell)));
    vars = field_list(lin::vars_field(as_linexpr(cell)));
  } else {
    held_coeffs = checked(PyObject_GetAttr(cell, RV_STR("_coeffs")));
    held_vars = checked(PyObject_GetAttr(cell, RV_STR("_vars")));
    coeffs = held_coeffs.ptr();
    vars = held_vars.ptr();
  }
  // The two lists run in parallel, coefficient i belonging to variable i, so each term must add
  // one entry to both. A variable met twice adds two terms; nothing is merged here.
  check(PyList_Append(coeffs, unit_float()));
  check(PyList_Append(vars, var));
}

// numpy's own refusal of zero-sized operands, as its iterator gives it.
[[noreturn]] void refuse_empty(PyObject* vars, PyObject* out, PyObject* axes) {
  py::object np = numpy_module();
  py::list operands;
  operands.append(py::handle(vars));
  operands.append(py::handle(out));
  py::list op_flags;
  op_flags.append(py::make_tuple("readwrite"));
  op_flags.append(py::make_tuple("readwrite"));
  // nditer is called only for the error it raises: "zerosize_ok" is absent from the flags, so
  // numpy refuses the operands.
  np.attr("nditer")(operands, py::arg("flags") = py::make_tuple("refs_ok", "reduce_ok", "external_loop", "buffered"),
                    py::arg("op_flags") = op_flags,
                    py::arg("op_axes") = py::make_tuple(py::none(), py::handle(axes)),
                    py::arg("op_dtypes") = py::make_tuple("object", "object"));
  // Reached only if nditer accepts the operands; it keeps the promise that this function does not
  // return.
  raise(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
}

// Appends each variable to the result cell that its position maps to. For a shape of (2, 3) and
// axis 0 the result has shape (3,), and its cell 0 collects x[0, 0] and x[1, 0].
RV_MEMBER(mvar_sum, "MVar.sum", "(self, axis=None)", kDoc_sum) {
  py::object cells = mvar_cells(a.raw(0));
  SumAxes axes = sum_axes(a.raw(1), cells.ptr());
  py::object cls = global("MLinExpr");
  py::object out = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_zeros_full"), axes.result_shape.ptr()));
  py::object learr = checked(PyObject_GetAttr(out.ptr(), RV_STR("_learr")));
  ObjectCells vars(cells.ptr());
  // An MVar without cells, such as one of shape (0, 3), raises an error instead of giving zeros.
  // The test comes after the result is made because the refusal needs its cell array too.
  if (vars.size() == 0) refuse_empty(cells.ptr(), learr.ptr(), axes.list.ptr());
  ObjectCells targets(learr.ptr());
  // The expressions in the cells of `learr` are extended in place, so `out` holds the sums without
  // any assignment back.
  reduce_cells(vars, targets, axes.map, [](PyObject* cell, PyObject* var) { append_term(cell, var); });
  return out;
}

// For 5 <= x Python calls x.__ge__(5), so the constraint arrives with the MVar on the left and the
// sense turned round.
RV_MEMBER(mvar_dunder_le, "MVar.__le__", "(self, rhs)", nullptr) {
  return lin::temp_constr(a.raw(0), RV_STR("LESS_EQUAL"), a.raw(1));
}

RV_MEMBER(mvar_dunder_ge, "MVar.__ge__", "(self, rhs)", nullptr) {
  return lin::temp_constr(a.raw(0), RV_STR("GREATER_EQUAL"), a.raw(1));
}

// The result is a constraint under construction, not a truth value, so == cannot be used to find
// out whether two MVars are the same object.
RV_MEMBER(mvar_dunder_eq, "MVar.__eq__", "(self, rhs)", nullptr) {
  return lin::temp_constr(a.raw(0), RV_STR("EQUAL"), a.raw(1));
}

// Refuses whatever the operand is. Without this method Python would derive != by inverting the
// truth value of what __eq__ returns.
RV_MEMBER(mvar_dunder_ne, "MVar.__ne__", "(self, rhs)", nullptr) {
  throw PelmoraException(-1, "Inequality constraints not supported");
}

}  // namespace
}  // namespace rv
