// MLinExpr in-place addition: the dispatcher, the compact branches (an
// operand becomes one more block, constants go to b) and the full-layout
// branches (the LinExpr cells are changed in place, never replaced).
#include "matrix/mlinexpr_iadd.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

#include <unordered_map>

namespace rv {

// --- the full-layout branches -------------------------------------------------

void iadd_full_scalar(PyObject* self, PyObject* other) {
  // The number is converted before any cell is touched. Since -1.0 is also the error value of
  // PyFloat_AsDouble, only a pending exception tells a failure from a real -1.
  double value = PyFloat_AsDouble(other);
  if (value == -1.0 && PyErr_Occurred()) throw PythonError{};
  // Adding zero would change nothing, so the cells are not even gathered.
  if (value == 0.0) return;
  py::object cells = expr_cells(self);
  for (py::object& cell : linexpr_cells(cells.ptr())) as_linexpr(cell.ptr())->constant += value;
}

// The result is numpy's read-only view, which may show one element many times: shape (3,) spread
// to (2, 3) reads the same row twice. Callers only read from it.
py::object broadcast_into(PyObject* operand, PyObject* shape) {
  py::object np = numpy_module();
  return np.attr("broadcast_to")(py::handle(operand), py::handle(shape));
}

void iadd_full_ndarray(PyObject* self, PyObject* other) {
  py::object np = numpy_module();
  // Safe casting takes integers and narrower floats but refuses complex values, so no part of an
  // operand is dropped silently.
  py::object values = np.attr("asarray")(py::handle(other))
                          .attr("astype")(np.attr("float64"), py::arg("casting") = "safe");
  py::object shape = expr_shape(self);
  // A broadcast view repeats elements through its strides, so it is laid out as plain doubles
  // before being indexed flat. For a 2-by-2 self, [10, 20] becomes 10, 20, 10, 20, and cell (1,
  // 0), at i = 2, gets 10. A shape that does not fit fails here, before any constant changes.
  py::object spread = contiguous_doubles(broadcast_into(values.ptr(), shape.ptr()).ptr());
  DoubleArray addends(spread.ptr());
  py::object cells = expr_cells(self);
  std::vector<py::object> all = linexpr_cells(cells.ptr());
  for (size_t i = 0; i < all.size(); ++i) as_linexpr(all[i].ptr())->constant += addends.data()[i];
}

namespace {

// What an operand cell adds, read before any cell of the target changes:
// its constant and the first n entries of its lists (the target only ever
// appends to lists, so an operand that shares cells or lists with the
// target still adds its former terms). A chained cell is read from a
// folded copy.
struct Addend {
  double constant;
  py::object coeffs, vars;
  // These lengths are fixed when the cell is read. Asking the lists again later could count terms
  // appended to them in the meantime.
  Py_ssize_t n_coeffs, n_vars;
};

Addend addend_of(PyObject* cell) {
  py::object source = borrowed(cell);
  LinExprObject* e = as_linexpr(cell);
  // A null `cont` and None both mean that the cell has no chain, and its own lists can be used
  // directly.
  if (e->cont && e->cont != Py_None) {
    source = lin::make(cell);
    lin::flatten(source.ptr());
    e = as_linexpr(source.ptr());
  }
  // The references keep the lists alive after `source`, which may be a temporary copy, is gone.
  py::object coeffs = borrowed(field_list(lin::coeffs_field(e)));
  py::object vars = borrowed(field_list(lin::vars_field(e)));
  Py_ssize_t nc = PyList_GET_SIZE(coeffs.ptr()), nv = PyList_GET_SIZE(vars.ptr());
  return {e->constant, std::move(coeffs), std::move(vars), nc, nv};
}

// The bound is n and not the current list length, so the loop ends even if source and target are
// the same list: [a, b] with n = 2 becomes [a, b, a, b].
void append_prefix(PyObject* target, PyObject* source, Py_ssize_t n) {
  for (Py_ssize_t k = 0; k < n; ++k) check(PyList_Append(target, PyList_GET_ITEM(source, k)));
}

}  // namespace

// Works in three steps: spread the operand to self's shape, read what each distinct cell adds,
// then change the targets. Like terms are not merged: adding a cell 2x + 1 to itself leaves
// constant 2 and the terms 2x, 2x.
void iadd_full_mlinexpr(PyObject* self, PyObject* other) {
  py::object shape = expr_shape(self);
  // Self cannot grow: an operand of shape (2, 3) for a self of shape (3,) raises here, before any
  // cell changes.
  py::object operand = broadcast_into(expr_cells(other).ptr(), shape.ptr());
  std::vector<py::object> rhs = linexpr_cells(operand.ptr());
  py::object cells = expr_cells(self);
  std::vector<py::object> lhs = linexpr_cells(cells.ptr());
  // Keyed by cell object, so a cell repeated by broadcasting is read once: one LinExpr spread over
  // a 3-by-2 self gives six entries in rhs but one addend. The references in rhs keep the cells
  // alive, and so the addresses used as keys stay distinct.
  std::unordered_map<PyObject*, Addend> addends;
  for (py::object& cell : rhs)
    if (!addends.count(cell.ptr())) addends.emplace(cell.ptr(), addend_of(cell.ptr()));
  for (size_t i = 0; i < lhs.size(); ++i) {
    // The lookup cannot miss, as the map was filled from rhs, and rhs has one entry per target
    // because it was spread to self's shape.
    const Addend& add = addends.at(rhs[i].ptr());
    LinExprObject* e = as_linexpr(lhs[i].ptr());
    e->constant += add.constant;
    append_prefix(field_list(lin::coeffs_field(e)), add.coeffs.ptr(), add.n_coeffs);
    append_prefix(field_list(lin::vars_field(e)), add.vars.ptr(), add.n_vars);
  }
}

// --- the compact branches -----------------------------------------------------

namespace {

// Returns the number of cells, not the first extent: constants of shape (3,), (3, 1) and (1, 3)
// all give 3. A compact block has one matrix row for each cell, so this is the row count a new
// block needs.
Py_ssize_t leading_rows(PyObject* self) {
  py::object b = expr_const(self);
  py::object size = checked(PyObject_GetAttr(b.ptr(), RV_STR("size")));
  Py_ssize_t m = PyLong_AsSsize_t(size.ptr());
  if (m == -1 && PyErr_Occurred()) throw PythonError{};
  return m;
}

// b += addend, numpy's in-place addition, the field bound again.
void add_to_constants(PyObject* self, PyObject* addend) {
  py::object b = expr_const(self);
  // The in-place sum keeps b's shape: a b of shape (3,) takes an addend of shape (1,) and refuses
  // one of shape (2, 3). On a refusal the field is not bound again.
  py::object sum = checked(PyNumber_InPlaceAdd(b.ptr(), addend));
  check(PyObject_SetAttr(self, RV_STR("_const"), sum.ptr()));
}

// An owned float64 csr_matrix of a matrix made here, its values checked.
py::object part_matrix(PyObject* A) {
  py::object matrix = owned_csr(A);
  refuse_nonfinite_coefficients(matrix.ptr());
  return matrix;
}

// kron(ones((m, 1)), A): the one row of A repeated for every cell.
py::object repeated_row(PyObject* A, Py_ssize_t m) {
  py::object np = numpy_module();
  py::object sp = sparse_module();
  // With m = 3 the row [1, 2] becomes three rows of [1, 2], one for each cell.
  py::object ones = np.attr("ones")(py::make_tuple(m, 1));
  return sp.attr("kron")(ones, py::handle(A), py::arg("format") = "csr");
}

}  // namespace

// Adds the variable to every cell as a column of m ones times an MVar of one element; for m = 3
// each of the three rows holds the coefficient 1.
void iadd_compact_var(PyObject* self, PyObject* var) {
  Py_ssize_t m = leading_rows(self);
  py::object np = numpy_module();
  py::object column = np.attr("ones")(py::make_tuple(m, 1));
  py::object cells = empty_array(py::make_tuple(1).ptr(), "object");
  CellSlots(cells.ptr()).set(0, borrowed(var));
  append_part(self, part_matrix(column.ptr()), new_mvar(std::move(cells), true));
}

void iadd_compact_linexpr(PyObject* self, PyObject* le) {
  linexpr_cell(le, "_flatten");
  // The operand itself is folded, not a copy as in addend_of, so that its two lists hold all of
  // its terms before they are read.
  lin::flatten(le);
  LinExprObject* e = as_linexpr(le);
  py::object coeffs = borrowed(field_list(lin::coeffs_field(e)));
  py::object vars = borrowed(field_list(lin::vars_field(e)));
  double constant = e->constant;
  Py_ssize_t m = leading_rows(self);
  Py_ssize_t n = PyList_GET_SIZE(coeffs.ptr());
  py::object np = numpy_module();
  py::object row = np.attr("array")(coeffs, py::arg("dtype") = np.attr("float64"));
  // Every cell gets the same row: 2x + 3y added to four cells gives a 4-by-2 matrix whose rows are
  // [2, 3].
  py::object A = np.attr("broadcast_to")(row, py::make_tuple(m, n));
  py::object mvar = global(RV_STR("MVar"));
  py::object x = checked(PyObject_CallMethodOneArg(mvar.ptr(), RV_STR("fromlist"), vars.ptr()));
  py::object matrix;
  // Without cells or without terms there is no block to add, and a constant operand changes b
  // alone. Coefficients are checked here, before the constants, so a refused one leaves self
  // unchanged.
  if (m > 0 && n > 0) matrix = part_matrix(A.ptr());
  add_to_constants(self, py::float_(constant).ptr());
  if (matrix) append_part(self, std::move(matrix), std::move(x));
}

void iadd_compact_mlinexpr_compact(PyObject* self, PyObject* other) {
  if (!is_compact(self) || !is_compact(other))
    raise(PyExc_ValueError, "the compact in-place sum needs two compact MLinExpr");
  py::object self_shape = expr_shape(self), other_shape = expr_shape(other);
  PyObject* shapes[] = {self_shape.ptr(), other_shape.ptr()};
  // The result is dropped; the call is there to raise for shapes that do not broadcast together.
  broadcast_shapes(shapes, 2);
  // Numpy also refuses a sum that would need self to grow, so this has to come before a part is
  // appended.
  add_to_constants(self, expr_const(other).ptr());
  Block block = merged_block(other);
  if (!block.A) return;
  Py_ssize_t m = leading_rows(self);
  std::vector<Py_ssize_t> a_shape = shape_of(block.A.ptr());
  Py_ssize_t rows = a_shape.empty() ? -1 : a_shape[0];
  // Self gets its own copy of the variables, so the new part does not share an MVar with the
  // operand.
  py::object x = call_method(block.x.ptr(), RV_STR("copy"));
  // With equal counts, row i of the block belongs to cell i. Pairs such as (3, 1) and (3,), which
  // would give a 3-by-3 sum, were already refused by the addition to the constants.
  if (rows == m) {
    append_part(self, call_method(block.A.ptr(), RV_STR("copy")), std::move(x));
  } else {
    check_block_spread(rows, m);
    // The operand's row is repeated so that the new block has as many rows as self has cells.
    append_part(self, repeated_row(block.A.ptr(), m), std::move(x));
  }
}

void iadd_compact_mlinexpr(PyObject* self, PyObject* other) {
  if (is_compact(other)) {
    call_method(self, RV_STR("_iadd_compact_mlinexpr_compact"), other);
    return;
  }
  // A full operand has no block to append. The sum is made in a separate full expression and taken
  // over by self at the end, so a failed sum leaves self compact.
  py::object tmp = to_full(self);
  call_method(tmp.ptr(), RV_STR("_iadd_full_mlinexpr"), other);
  py::object learr = expr_cells(tmp.ptr());
  set_layout(self, learr.ptr(), Py_None, Py_None);
}

// --- the dispatcher -------------------------------------------------------------

py::object iadd(PyObject* self, PyObject* other) {
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object cls = mlinexpr_class();
  // Branches are called by method name, and what the method returns is the result of the whole
  // operation.
  auto branch = [&](PyObject* name, PyObject* operand) {
    return call_method(self, name, operand);
  };
  if (compact_route(self)) {
    if (VarTest()(other)) return branch(RV_STR("_iadd_compact_var"), other);
    if (is_linexpr(other)) return branch(RV_STR("_iadd_compact_linexpr"), other);
    if (is_mvar(other)) {
      // The MVar's expression may turn out compact or full, so it goes to the branch that tells
      // the two apart.
      py::object expr = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_mvar"), other));
      return branch(RV_STR("_iadd_compact_mlinexpr"), expr.ptr());
    }
    if (is_mlinexpr(other)) return branch(RV_STR("_iadd_compact_mlinexpr"), other);
    if (is_ndarray(other)) {
      add_to_constants(self, other);
      return borrowed(self);
    }
    if (is_sparse(other)) {
      // The constants are a dense array, so a sparse operand is made dense before it is added.
      py::object dense = call_method(other, RV_STR("toarray"));
      add_to_constants(self, dense.ptr());
      return borrowed(self);
    }
    if (is_number_operand(other)) {
      add_to_constants(self, other);
      return borrowed(self);
    }
    // NotImplemented lets Python try the ordinary addition of the two operands before it raises a
    // TypeError.
    return not_implemented_value();
  }
  // The full branches walk LinExpr cells, so self is converted in place first. This precedes the
  // look at the operand and holds even if the answer is NotImplemented.
  convert_to_full(self);
  if (is_mlinexpr(other)) {
    // A compact operand is expanded into another expression and keeps its own layout.
    py::object full = is_compact(other) ? to_full(other) : borrowed(other);
    return branch(RV_STR("_iadd_full_mlinexpr"), full.ptr());
  }
  if (is_mvar(other)) {
    // Full cells are asked for at once, since the full branch reads cells and would have to expand
    // a compact result.
    py::object expr = cls.attr("_from_mvar")(py::handle(other), py::arg("force_full") = true);
    return branch(RV_STR("_iadd_full_mlinexpr"), expr.ptr());
  }
  if (is_linexpr(other)) {
    // The expression is zero-dimensional, and broadcasting in the full branch adds it to every
    // cell.
    py::object expr = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_linexpr"), other));
    return branch(RV_STR("_iadd_full_mlinexpr"), expr.ptr());
  }
  if (VarTest()(other)) {
    py::object expr = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_from_var"), other));
    return branch(RV_STR("_iadd_full_mlinexpr"), expr.ptr());
  }
  if (is_ndarray(other)) return branch(RV_STR("_iadd_full_ndarray"), other);
  if (is_sparse(other)) {
    py::object dense = call_method(other, RV_STR("toarray"));
    return branch(RV_STR("_iadd_full_ndarray"), dense.ptr());
  }
  if (is_number_operand(other)) return branch(RV_STR("_iadd_full_scalar"), other);
  return not_implemented_value();
}

namespace {

// The branches return nothing, but Python binds the result of an in-place operator to the name on
// its left, so self is handed back.
template <void (*Branch)(PyObject*, PyObject*)>
py::object returning_self(Args a) {
  Branch(a.raw(0), a.raw(1));
  return borrowed(a.raw(0));
}

RV_MEMBER(mlinexpr_dunder_iadd, "MLinExpr.__iadd__", "(self, other)", nullptr) {
  return iadd(a.raw(0), a.raw(1));
}

// This and the members below make the branches reachable under the names by which the dispatcher
// calls them.
RV_MEMBER(mlinexpr_internal_iadd_compact_mlinexpr_compact, "MLinExpr._iadd_compact_mlinexpr_compact", "(self, other)", nullptr) {
  return returning_self<iadd_compact_mlinexpr_compact>(a);
}

RV_MEMBER(mlinexpr_internal_iadd_compact_var, "MLinExpr._iadd_compact_var", "(self, other)", nullptr) {
  return returning_self<iadd_compact_var>(a);
}

RV_MEMBER(mlinexpr_internal_iadd_compact_linexpr, "MLinExpr._iadd_compact_linexpr", "(self, other)", nullptr) {
  return returning_self<iadd_compact_linexpr>(a);
}

RV_MEMBER(mlinexpr_internal_iadd_compact_mlinexpr, "MLinExpr._iadd_compact_mlinexpr", "(self, other)", nullptr) {
  return returning_self<iadd_compact_mlinexpr>(a);
}

RV_MEMBER(mlinexpr_internal_iadd_full_scalar, "MLinExpr._iadd_full_scalar", "(self, other)", nullptr) {
  return returning_self<iadd_full_scalar>(a);
}

RV_MEMBER(mlinexpr_internal_iadd_full_ndarray, "MLinExpr._iadd_full_ndarray", "(self, other)", nullptr) {
  return returning_self<iadd_full_ndarray>(a);
}

RV_MEMBER(mlinexpr_internal_iadd_full_mlinexpr, "MLinExpr._iadd_full_mlinexpr", "(self, other)", nullptr) {
  return returning_self<iadd_full_mlinexpr>(a);
}

}  // namespace
}  // namespace rv
