// MLinExpr from variables and scalar expressions: the identity expression
// of an MVar (compact where its shape allows), a single Var or LinExpr, and
// a nested sequence of scalar expressions.
#include "matrix/mlinexpr_support.h"

#include "model/lifecycle/collection_pause.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

// Builds matrix expressions from variables and scalar expressions. An MVar takes the compact route
// only if the class keeps compact layouts, the shape allows it and full cells are not forced; that
// route hands a unit coefficient matrix to the shared affine builder. The full routes fill an
// object array with LinExpr cells and wrap it, a single Var or LinExpr becoming a zero-dimensional
// array.
RV_MEMBER(mlinexpr_internal_from_mvar, "MLinExpr._from_mvar", "(cls, fromobj, force_full=False)", nullptr) {
  PyObject* cls = a.raw(0);
  PyObject* fromobj = a.raw(1);
  if (keeps_compact(cls)) {
    py::object shape = checked(PyObject_GetAttr(fromobj, RV_STR("shape")));
    if (allows_compact(shape.ptr())) {
      int force = PyObject_IsTrue(a.raw(2));
      check(force);
      if (!force) return checked(PyObject_CallMethodOneArg(cls, RV_STR("_from_mvar_compact"), fromobj));
    }
  }
  return checked(PyObject_CallMethodOneArg(cls, RV_STR("_from_mvar_full"), fromobj));
}

RV_MEMBER(mlinexpr_internal_from_mvar_compact, "MLinExpr._from_mvar_compact", "(cls, x)", nullptr) {
  PyObject* cls = a.raw(0);
  py::object x = borrowed(a.raw(1));
  py::object np = numpy_module();
  py::object sp = sparse_module();
  py::object shape = checked(PyObject_GetAttr(x.ptr(), RV_STR("shape")));
  std::vector<Py_ssize_t> s = extents_of(shape.ptr());
  // One zero extent means no cells, so a zero expression of the same shape is returned before any
  // identity matrix is built.
  for (Py_ssize_t d : s)
    if (d == 0) return zeros(mlinexpr_class().ptr(), shape.ptr());
  py::object builder = checked(PyObject_GetAttr(cls, RV_STR("_from_compact_affine_expr")));
  if (s.empty()) {
    // A private one-element copy of the variable: the caller's MVar keeps
    // its shape.
    py::object A = np.attr("array")(py::list(py::make_tuple(1.0)));
    py::object copy = call_method(x.ptr(), RV_STR("copy"));
    py::object cells = mvar_cells(copy.ptr());
    py::object reshaped = np.attr("reshape")(cells, py::make_tuple(1));
    check(PyObject_SetAttr(copy.ptr(), RV_STR("_vararr"), reshaped.ptr()));
    // Shape (1,) times shape (1,) gives shape (), so the result is zero-dimensional like the
    // variable it came from.
    return builder(py::arg("A") = A, py::arg("x_right") = copy);
  }
  // Row i of the identity picks variable i: three variables give a 3-by-3 matrix and a result of
  // shape (3,).
  if (s.size() == 1)
    return builder(py::arg("A") = sp.attr("eye")(s[0]), py::arg("x_right") = x);
  // A row must stand on the left: (1, n) @ (n, n) stays (1, n), while (n, n) @ (1, n) does not fit
  // for n above 1. A 1-by-1 MVar is taken here too.
  if (s.size() == 2 && s[0] <= 1)
    return builder(py::arg("A") = sp.attr("eye")(s[1]), py::arg("x_left") = x);
  // A column stands on the right, since (n, n) @ (n, 1) stays (n, 1).
  if (s.size() == 2 && s[1] <= 1)
    return builder(py::arg("A") = sp.attr("eye")(s[0]), py::arg("x_right") = x);
  // Reached by a shape such as (2, 3) when this method is called directly.
  raise_format(PyExc_ValueError, "Compact state cannot have shape %S", shape.ptr());
}

RV_MEMBER(mlinexpr_internal_from_mvar_full, "MLinExpr._from_mvar_full", "(cls, fromobj)", nullptr) {
  CollectionPause pause;
  py::object vars = mvar_cells(a.raw(1));
  py::object shape = checked(PyObject_GetAttr(vars.ptr(), RV_STR("shape")));
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  VarTest is_var;
  Py_ssize_t i = 0;
  ObjectCells(vars.ptr()).for_each([&](PyObject* var) {
    // LinExpr(1.0, var); anything but a Var meets the constructor's refusal.
    py::object cell = is_var(var) ? lin::term(unit_float(), var) : lin::make(unit_float(), var);
    // The counter moves with the walk, so each new cell lands in the slot of its own variable.
    slots.set(i++, std::move(cell));
  });
  return make_full(a.raw(0), std::move(out));
}

[[noreturn]] void wrong_type() {
  PyErr_SetString(PyExc_Exception, "Wrong type");
  throw PythonError{};
}

RV_MEMBER(mlinexpr_internal_from_var, "MLinExpr._from_var", "(cls, fromobj)", nullptr) {
  // The kind is tested here because lin::make takes LinExpr operands as well.
  if (!VarTest()(a.raw(1))) wrong_type();
  return make_full(a.raw(0), zero_d_cell(lin::make(a.raw(1)).ptr()));
}

RV_MEMBER(mlinexpr_internal_from_linexpr, "MLinExpr._from_linexpr", "(cls, fromobj)", nullptr) {
  if (!is_linexpr(a.raw(1))) wrong_type();
  return make_full(a.raw(0), zero_d_cell(lin::make(a.raw(1)).ptr()));
}

RV_MEMBER(mlinexpr_internal_from_linexprs, "MLinExpr._from_linexprs", "(cls, les)", nullptr) {
  py::object np = numpy_module();
  // A list is made first because numpy would wrap a generator as one object. Nested lists of equal
  // length then become dimensions: two lists of three give shape (2, 3).
  py::object items = checked(PySequence_List(a.raw(1)));
  py::object tmp = np.attr("array")(items, py::arg("dtype") = "O");
  if (PyObject_IsTrue(tmp.attr("size").ptr()) == 0)
    raise(PyExc_ValueError, "cannot call `vectorize` on size 0 inputs unless `otypes` is set");
  py::object shape = checked(PyObject_GetAttr(tmp.ptr(), RV_STR("shape")));
  py::object out = empty_array(shape.ptr(), "object");
  CellSlots slots(out.ptr());
  ClassTest is_expr(RV_STR("MLinExpr"));
  std::vector<py::object> cells;
  // The sources are held by references of their own, so the Python calls in the next loop run
  // after the walk over tmp has ended.
  ObjectCells(tmp.ptr()).for_each([&](PyObject* cell) { cells.push_back(borrowed(cell)); });
  for (size_t i = 0; i < cells.size(); ++i) {
    py::object source = cells[i];
    // An MLinExpr among the items is replaced by the result of its item() before the cell is made.
    if (is_expr(source.ptr())) source = call_method(source.ptr(), RV_STR("item"));
    slots.set(static_cast<Py_ssize_t>(i), lin::make(source.ptr()));
  }
  return make_full(a.raw(0), std::move(out));
}

}  // namespace
}  // namespace rv
