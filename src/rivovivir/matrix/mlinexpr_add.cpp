// MLinExpr addition and subtraction: the dispatcher, its matrix branches
// (a compact sum joins blocks side by side; a full sum adds cells) and the
// derived operators, which all end in an addition.
#include "matrix/mlinexpr_support.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "matrix/block_merge.h"
#include "matrix/mlinexpr_iadd.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

// Looks the branch up by name on the object, so the method bound in the Python class is the one
// that runs.
py::object branch(PyObject* self, PyObject* name, PyObject* operand) {
  return call_method(self, name, operand);
}

// A copy of self with the operand added in place: a single operand meets
// every cell.
py::object copy_plus(PyObject* self, PyObject* operand) {
  // Only the copy is added to, so self stays as it was. The return value of the in-place addition
  // is used because Python allows it to be another object.
  py::object result = copy_of(self);
  return checked(PyNumber_InPlaceAdd(result.ptr(), operand));
}

// The expression as an MQuadExpr with the QuadExpr added to every cell.
py::object plus_quadratic(PyObject* self, PyObject* q) {
  py::object cls = mquadexpr_class();
  // LinExpr cells have no room for quadratic terms, so the conversion must come before the
  // addition.
  py::object result = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_mlinexpr"), self));
  return checked(PyNumber_InPlaceAdd(result.ptr(), q));
}

py::object constant_expr(PyObject* array) {
  py::object cls = mlinexpr_class();
  // Only b is given: the array becomes the constants of an expression without matrix parts.
  return cls.attr("_from_compact_affine_expr")(py::arg("b") = py::handle(array));
}

// A null from fused_sum means that it did not take the case, and the layout of self then picks the
// branch. An operand of unknown type gives NotImplemented, not an error, so Python can still try
// the other operand's __radd__.
RV_MEMBER(mlinexpr_dunder_add, "MLinExpr.__add__", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  numpy_module();
  sparse_module();
  if (py::object sum = fused_sum(self, other, false)) return sum;
  py::object cls = mlinexpr_class();
  if (compact_route(self)) {
    // Stays null unless other is an array-like operand. Those four types are brought to an
    // MLinExpr first, so that one branch serves them all; single operands fall through to the
    // tests below.
    py::object operand;
    if (is_mlinexpr(other))
      operand = borrowed(other);
    else if (is_mvar(other))
      operand = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_mvar"), other));
    else if (is_ndarray(other))
      operand = constant_expr(other);
    else if (is_sparse(other))
      operand = constant_expr(call_method(other, RV_STR("toarray")).ptr());
    if (operand) return branch(self, RV_STR("_add_compact_mlinexpr"), operand.ptr());
    if (VarTest()(other) || is_linexpr(other)) return copy_plus(self, other);
    if (is_quadexpr(other)) return plus_quadratic(self, other);
    if (is_number_operand(other)) return copy_plus(self, to_float_object(other).ptr());
    return not_implemented_value();
  }
  // Changes the layout of self itself, not of a copy; the full branches below read its cells.
  convert_to_full(self);
  if (is_mlinexpr(other)) {
    py::object full = is_compact(other) ? to_full(other) : borrowed(other);
    return branch(self, RV_STR("_add_full_mlinexpr"), full.ptr());
  }
  if (is_mvar(other)) {
    // The full layout is forced because _add_full_mlinexpr reads the cells of its argument
    // directly.
    py::object expr = cls.attr("_from_mvar")(py::handle(other), py::arg("force_full") = true);
    return branch(self, RV_STR("_add_full_mlinexpr"), expr.ptr());
  }
  if (is_ndarray(other)) return branch(self, RV_STR("_add_full_ndarray"), other);
  if (is_sparse(other))
    return branch(self, RV_STR("_add_full_ndarray"), call_method(other, RV_STR("toarray")).ptr());
  if (is_quadexpr(other)) return plus_quadratic(self, other);
  if (is_number_operand(other) || VarTest()(other) || is_linexpr(other)) return copy_plus(self, other);
  return not_implemented_value();
}

RV_MEMBER(mlinexpr_dunder_radd, "MLinExpr.__radd__", "(self, other)", nullptr) {
  // Addition commutes, so the operands are swapped and __add__ does the work with self on the
  // left.
  return checked(PyNumber_Add(a.raw(0), a.raw(1)));
}

py::object negated(PyObject* other) {
  // Multiplying by -1.0 leaves the negation to the operand's own type, so one line serves numbers,
  // arrays, variables and expressions: e - 3 becomes e + (-3.0).
  py::object minus_one = new_float(-1.0);
  return checked(PyNumber_Multiply(minus_one.ptr(), other));
}

RV_MEMBER(mlinexpr_dunder_sub, "MLinExpr.__sub__", "(self, other)", nullptr) {
  if (py::object difference = fused_sum(a.raw(0), a.raw(1), true)) return difference;
  py::object product = negated(a.raw(1));
  return checked(PyNumber_Add(a.raw(0), product.ptr()));
}

RV_MEMBER(mlinexpr_dunder_rsub, "MLinExpr.__rsub__", "(self, other)", nullptr) {
  // Negates self and not other, so that an MLinExpr stands on the left of the sum: 5 - e becomes
  // (-1.0 * e) + 5.
  py::object minus_self = negated(a.raw(0));
  return checked(PyNumber_Add(minus_self.ptr(), a.raw(1)));
}

RV_MEMBER(mlinexpr_dunder_isub, "MLinExpr.__isub__", "(self, other)", nullptr) {
  py::object product = negated(a.raw(1));
  return checked(PyNumber_InPlaceAdd(a.raw(0), product.ptr()));
}

// --- the matrix branches ---------------------------------------------------------

RV_MEMBER(mlinexpr_internal_add_compact_mlinexpr, "MLinExpr._add_compact_mlinexpr", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  // Settled before either layout is expanded, so shapes that do not broadcast fail here first.
  py::object result_shape = broadcast_with(self, other);
  if (!is_compact(other)) {
    py::object tmp = to_full(self);
    py::object tmp_shape = expr_shape(tmp.ptr());
    int same = PyObject_RichCompareBool(result_shape.ptr(), tmp_shape.ptr(), Py_EQ);
    check(same);
    // tmp belongs to this call, so it may take the sum in place, but only if broadcasting does not
    // enlarge it. Shape (2, 3) plus (3,) stays (2, 3) and goes in place; (3,) plus (2, 3) grows
    // and needs a new array.
    return branch(tmp.ptr(), same ? RV_STR("_iadd_full_mlinexpr") : RV_STR("_add_full_mlinexpr"), other);
  }
  // Tests the broadcast shape, not the shapes of the operands.
  if (!allows_compact(result_shape.ptr())) {
    py::object left = to_full(self), right = to_full(other);
    return branch(left.ptr(), RV_STR("_add_full_mlinexpr"), right.ptr());
  }
  return branch(self, RV_STR("_add_compact_mlinexpr_compact"), other);
}

// Uses A1 x1 + b1 + A2 x2 + b2 = [A1 A2] [x1; x2] + (b1 + b2): the constants are added, the blocks
// set side by side and their variables joined in the same order.
RV_MEMBER(mlinexpr_internal_add_compact_mlinexpr_compact, "MLinExpr._add_compact_mlinexpr_compact", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  py::object np = numpy_module();
  py::object sum = checked(PyNumber_Add(expr_const(self).ptr(), expr_const(other).ptr()));
  // numpy returns a scalar for the sum of two 0-D arrays; asarray makes it an array again.
  py::object b = np.attr("asarray")(sum);
  py::object b_shape = checked(PyObject_GetAttr(b.ptr(), RV_STR("shape")));
  py::object size = checked(PyObject_GetAttr(b.ptr(), RV_STR("size")));
  Py_ssize_t m = PyLong_AsSsize_t(size.ptr());
  if (m == -1 && PyErr_Occurred()) throw PythonError{};
  if (!allows_compact(b_shape.ptr()))
    raise_format(PyExc_ValueError, "Compact state cannot have shape %S", b_shape.ptr());
  std::vector<Py_ssize_t> rows;
  for (PyObject* operand : {self, other}) {
    py::object adim = checked(PyObject_GetAttr(operand, RV_STR("_leading_adim")));
    Py_ssize_t n = PyLong_AsSsize_t(adim.ptr());
    if (n == -1 && PyErr_Occurred()) throw PythonError{};
    // Both operands pass this test before a block is merged or repeated below.
    check_block_spread(n, m);
    rows.push_back(n);
  }
  py::object matrices = checked(PyList_New(0)), arrays = checked(PyList_New(0));
  int k = 0;
  for (PyObject* operand : {self, other}) {
    Block block = merged_block(operand);
    Py_ssize_t n = rows[k++];
    // An operand of constants only has no block; its share is already in b. Its row count was
    // taken from rows beforehand, so k stays in step.
    if (!block.A) continue;
    py::object A = block.A;
    if (n != m) {
      py::object sp = sparse_module();
      // Stacks m copies of A on top of each other to match a broadcast operand: with m = 3, a 1 by
      // 4 block becomes 3 by 4.
      A = sp.attr("kron")(np.attr("ones")(py::make_tuple(m, 1)), A);
    }
    check(PyList_Append(matrices.ptr(), A.ptr()));
    // Matrices and variables are appended in pairs, so column order and variable order agree:
    // blocks of 3 and 4 columns give 7 columns and 7 variables.
    check(PyList_Append(arrays.ptr(), mvar_cells(block.x.ptr()).ptr()));
  }
  py::object parts = checked(PyList_New(0));
  // A sum without cells holds no part.
  if (PyList_GET_SIZE(matrices.ptr()) > 0 && m > 0) {
    py::object A = side_by_side(matrices.ptr());
    py::object x = new_mvar(np.attr("concatenate")(arrays), true);
    py::object part = checked(PyTuple_Pack(2, A.ptr(), x.ptr()));
    check(PyList_Append(parts.ptr(), part.ptr()));
  }
  return make_compact(mlinexpr_class().ptr(), std::move(parts), std::move(b));
}

// The cell-wise sum of the full cells of self with an array (cells of an
// expression, or numbers): numpy's object addition, every cell of self and
// of the result a LinExpr.
py::object cellwise_sum(PyObject* self, PyObject* operand) {
  py::object cells = expr_cells(self);
  // Called for its check alone: the cells of self must be LinExpr objects before numpy adds them.
  linexpr_cells(cells.ptr());
  py::object result;
  {
    // The pause covers just the addition, which creates many objects at once; the closing brace
    // ends it, also when the addition throws.
    CollectionPause pause;
    // For 0-D operands numpy returns the bare sum and not an array, so the result is brought back
    // to array form.
    result = as_cell_array(checked(PyNumber_Add(cells.ptr(), operand)));
  }
  linexpr_cells(result.ptr());
  return make_full(mlinexpr_class().ptr(), std::move(result));
}

RV_MEMBER(mlinexpr_internal_add_full_mlinexpr, "MLinExpr._add_full_mlinexpr", "(self, other)", nullptr) {
  // Other must already be in the full layout; the callers in __add__ expand it first.
  py::object other_cells = expr_cells(a.raw(1));
  linexpr_cells(other_cells.ptr());
  return cellwise_sum(a.raw(0), other_cells.ptr());
}

RV_MEMBER(mlinexpr_internal_add_full_ndarray, "MLinExpr._add_full_ndarray", "(self, other)", nullptr) {
  // The array goes to numpy as it is, which broadcasts it against the cells.
  return cellwise_sum(a.raw(0), a.raw(1));
}

}  // namespace
}  // namespace rv
