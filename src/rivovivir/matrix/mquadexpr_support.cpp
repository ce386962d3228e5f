/*
 * Reads, checks and builds the two storage layouts of an MQuadExpr and handles the terms of its
 * single QuadExpr cells. Whether `_quadparts` is None decides the layout, and is_compact tests
 * `_ndle` and `_qearr` against that choice before callers rely on it. New expressions are made by
 * calling the class with keywords, where zeros picks the layout from the shape and the class.
 * Terms leave a cell through terms_of as fresh lists and come back through set_terms, so a caller
 * can work on them without touching the cell.
 */
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/quadexpr_api.h"
#include "matrix/mvar_support.h"
#include "matrix/shapes.h"

namespace rv {
namespace mq {

// --- the class and its fields -----------------------------------------------

py::object cls() { return global(RV_STR("MQuadExpr")); }

bool is_mquadexpr(PyObject* o) { return ClassTest(RV_STR("MQuadExpr"))(o); }

py::object linear_part(PyObject* self) { return checked(PyObject_GetAttr(self, RV_STR("_ndle"))); }
py::object cells(PyObject* self) { return checked(PyObject_GetAttr(self, RV_STR("_qearr"))); }
py::object parts(PyObject* self) { return checked(PyObject_GetAttr(self, RV_STR("_quadparts"))); }

void set_linear_part(PyObject* self, PyObject* ndle) {
  check(PyObject_SetAttr(self, RV_STR("_ndle"), ndle));
}

// None in `_quadparts` is what is_compact takes as the full layout, so the three fields have to
// change together. The shapes are not compared here: qearr and ndle must already agree, or the
// next is_compact call raises.
void set_full(PyObject* self, PyObject* qearr, PyObject* ndle) {
  check(PyObject_SetAttr(self, RV_STR("_quadparts"), Py_None));
  check(PyObject_SetAttr(self, RV_STR("_qearr"), qearr));
  set_linear_part(self, ndle);
}

namespace {

py::object shape_attr(PyObject* o) { return checked(PyObject_GetAttr(o, RV_STR("shape"))); }

// The comparison has three outcomes. A negative result is a Python error and has to go through
// check first, or it would pass for "not equal".
bool same(PyObject* a, PyObject* b) {
  int r = PyObject_RichCompareBool(a, b, Py_EQ);
  check(r);
  return r == 1;
}

}  // namespace

// Shapes are compared as whole tuples, not by cell count: cells of shape (3,) do not fit a linear
// part of shape (3, 1), although both hold three.
void check_full_cells(PyObject* qearr, PyObject* ndle) {
  if (!is_ndarray(qearr))
    raise_format(PyExc_TypeError, "the cells of a full MQuadExpr must be a numpy ndarray, not %.200s",
                 Py_TYPE(qearr)->tp_name);
  py::object cells_shape = shape_attr(qearr), own_shape = shape_attr(ndle);
  if (!same(cells_shape.ptr(), own_shape.ptr()))
    raise_format(PyExc_ValueError, "the cells of shape %S do not match the MQuadExpr's shape %S",
                 cells_shape.ptr(), own_shape.ptr());
}

void check_compact_shape(PyObject* shape) {
  if (!allows_compact(shape)) raise_format(PyExc_ValueError, "a compact MQuadExpr cannot have shape %S", shape);
}

void check_part_shapes(PyObject* x, PyObject* Q, PyObject* y) {
  py::object xs = shape_attr(x), qs = shape_attr(Q), ys = shape_attr(y);
  std::vector<Py_ssize_t> xe = extents_of(xs.ptr()), qe = extents_of(qs.ptr()), ye = extents_of(ys.ptr());
  // With x of shape (3,) and y of shape (2,), Q must be (3, 2). The dimension counts come first
  // because || stops at the first true test, so qe[1] is never read for a one-dimensional Q.
  if (xe.size() != 1 || qe.size() != 2 || ye.size() != 1 || qe[0] != xe[0] || qe[1] != ye[0])
    raise_format(PyExc_ValueError,
                 "a quadratic part's matrix of shape %S does not match its variables of shapes %S and %S",
                 qs.ptr(), xs.ptr(), ys.ptr());
}

void refuse_part_without_cells() {
  raise(PyExc_ValueError, "an MQuadExpr without cells holds no quadratic part");
}

// Only None means full: an empty `_quadparts` list is still compact and stands for an expression
// without quadratic terms, as zeros builds it.
bool is_compact(PyObject* self) {
  bool compact = !parts(self).is_none();
  py::object ndle = linear_part(self);
  if (ndle.is_none()) raise(PyExc_TypeError, "an MQuadExpr needs its linear part (_ndle)");
  py::object qearr = cells(self);
  if (compact) {
    if (!qearr.is_none()) raise(PyExc_TypeError, "a compact MQuadExpr has no cells (_qearr must be None)");
    check_compact_shape(shape_attr(ndle.ptr()).ptr());
  } else {
    if (qearr.is_none()) raise(PyExc_TypeError, "a full MQuadExpr needs its cells (_qearr)");
    check_full_cells(qearr.ptr(), ndle.ptr());
  }
  return compact;
}

// is_compact stands on the left so that the layout is checked even when the class does not keep
// the compact layout.
bool compact_route(PyObject* self) { return is_compact(self) && keeps_compact(cls().ptr()); }

// Shapes (), (0,) and (1, 1) pass; (1, 2) fails by its extent and (1, 1, 1) by its number of
// dimensions. The loop does not stop at the first extent that is too large, so an extent that
// cannot be compared with 1 raises in either case.
bool allows_compact(PyObject* shape) {
  py::object seq = checked(PySequence_Fast(shape, "a shape must be a sequence"));
  Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  py::object one = checked(PyLong_FromLong(1));
  bool extents_ok = true;
  for (Py_ssize_t i = 0; i < n; ++i) {
    int r = PyObject_RichCompareBool(PySequence_Fast_GET_ITEM(seq.ptr(), i), one.ptr(), Py_LE);
    check(r);
    extents_ok = extents_ok && r == 1;
  }
  return n <= 2 && extents_ok;
}

py::object shape(PyObject* self) {
  is_compact(self);  // checks the layout
  return shape_attr(linear_part(self).ptr());
}

// Unlike shape, this reads the linear part without checking the layout.
Py_ssize_t size(PyObject* self) { return expr_size(linear_part(self).ptr()); }

// Needs a compact expression: in the full layout `_quadparts` is None, which has no length, and
// the TypeError is passed on.
Py_ssize_t part_count(PyObject* self) {
  Py_ssize_t n = PyObject_Length(parts(self).ptr());
  if (n < 0) throw PythonError{};
  return n;
}

// All arguments go by keyword, so the positional count is 0 and values[k] belongs to names[k]. The
// values are borrowed: the caller must hold them until the call returns, as make_full and
// make_compact do through their by-value parameters.
py::object call_with_keywords(PyObject* callable,
                              std::initializer_list<std::pair<PyObject*, PyObject*>> keywords) {
  std::vector<PyObject*> values;
  py::object names = checked(PyTuple_New(static_cast<Py_ssize_t>(keywords.size())));
  Py_ssize_t i = 0;
  for (const auto& [name, value] : keywords) {
    // PyTuple_SET_ITEM takes over a reference, hence the new one for each borrowed name.
    PyTuple_SET_ITEM(names.ptr(), i++, Py_NewRef(name));
    values.push_back(value);
  }
  return checked(PyObject_Vectorcall(callable, values.data(), 0, names.ptr()));
}

py::object make_full(PyObject* cls, py::object qearr, py::object ndle) {
  return call_with_keywords(cls, {{RV_STR("qearr"), qearr.ptr()}, {RV_STR("ndle"), ndle.ptr()}});
}

py::object make_compact(PyObject* cls, py::object parts, py::object ndle) {
  return call_with_keywords(cls, {{RV_STR("quadparts"), parts.ptr()}, {RV_STR("ndle"), ndle.ptr()}});
}

// Shape (1, 1) gives a compact expression with an empty part list if the class keeps that layout;
// shape (2, 3) goes to `_zeros_full`. That call is made through the class, so an override in a
// subclass takes effect.
py::object zeros(PyObject* cls, PyObject* shape) {
  PyObject* shapes[] = {shape};
  py::object tuple = broadcast_shapes(shapes, 1);
  if (keeps_compact(cls) && allows_compact(tuple.ptr())) {
    py::object ndle = rv::zeros(mlinexpr_class().ptr(), tuple.ptr());
    return make_compact(cls, checked(PyList_New(0)), std::move(ndle));
  }
  return checked(PyObject_CallMethodOneArg(cls, RV_STR("_zeros_full"), tuple.ptr()));
}

py::object zeros_full(PyObject* cls, PyObject* shape) {
  PyObject* shapes[] = {shape};
  py::object tuple = broadcast_shapes(shapes, 1);
  py::object out = empty_cells(tuple.ptr());
  return make_full(cls, std::move(out), rv::zeros(mlinexpr_class().ptr(), tuple.ptr()));
}

// --- cells ----------------------------------------------------------------------

py::object empty_quad() { return quad::make(nullptr); }

// The lists are moved in without a length check. They must run in parallel, entry k of each
// describing one term.
py::object quad_from_lists(py::object coeffs, py::object vars1, py::object vars2) {
  py::object qe = empty_quad();
  QuadExprObject* e = as_quadexpr(qe.ptr());
  set_field(e->coeffs, std::move(coeffs));
  set_field(e->vars1, std::move(vars1));
  set_field(e->vars2, std::move(vars2));
  return qe;
}

// A subclass is copied through its Python-level copy method, so an override there is respected.
py::object copy_quad(PyObject* qe) {
  if (is_exact_quadexpr(qe)) return quad::make(qe);
  return call_method(qe, RV_STR("copy"));
}

// Returns the same pointer without a new reference, so it is valid only while something else holds
// the cell.
PyObject* quad_cell(PyObject* cell, const char* none_method) {
  if (is_quadexpr(cell)) return cell;
  if (none_method && cell == Py_None)
    raise_format(PyExc_AttributeError, "'NoneType' object has no attribute '%s'", none_method);
  raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(cell)->tp_name,
               QuadExprType.tp_name);
}

// The vector owns a reference to each cell, so the cells outlive a later change of the array's
// slots.
std::vector<py::object> quad_cells(PyObject* arr, const char* none_method) {
  std::vector<py::object> out;
  ObjectCells(arr).for_each([&](PyObject* cell) {
    quad_cell(cell, none_method);
    out.push_back(borrowed(cell));
  });
  return out;
}

std::vector<py::object> nonempty_quad_cells(PyObject* arr, const char* none_method) {
  std::vector<py::object> out = quad_cells(arr, none_method);
  if (out.empty()) refuse_zero_size();
  return out;
}

py::object empty_cells(PyObject* shape) {
  py::object out = empty_array(shape, "object");
  CellSlots slots(out.ptr());
  CollectionPause pause;
  // Each slot needs an object of its own: with a shared one, set_terms on one cell would change
  // them all.
  for (Py_ssize_t i = 0; i < slots.size(); ++i) slots.set(i, empty_quad());
  return out;
}

namespace {

py::object list_copy(PyObject* field) {
  PyObject* list = field_list(field);
  return checked(PyList_GetSlice(list, 0, PyList_GET_SIZE(list)));
}

}  // namespace

Terms terms_of(PyObject* qe) {
  py::object source = borrowed(quad_cell(qe));
  PyObject* tail = as_quadexpr(qe)->cont;
  // Null and None both mean that there is no tail. Folding is done on a copy, so reading the terms
  // leaves the cell itself unchanged.
  if (tail && tail != Py_None) {
    source = quad::make(qe);
    quad::own::flatten(source.ptr());
  }
  QuadExprObject* e = as_quadexpr(source.ptr());
  return {list_copy(e->coeffs), list_copy(e->vars1), list_copy(e->vars2)};
}

void set_terms(PyObject* qe, Terms terms) {
  QuadExprObject* e = as_quadexpr(quad_cell(qe));
  set_field(e->coeffs, std::move(terms.coeffs));
  set_field(e->vars1, std::move(terms.vars1));
  set_field(e->vars2, std::move(terms.vars2));
  // Without this the old tail would still add its terms to the new ones.
  set_field(e->cont, borrowed(Py_None));
}

// --- other services ---------------------------------------------------------------

py::object copy(PyObject* self) {
  return call_method(self, is_compact(self) ? RV_STR("_copy_compact") : RV_STR("_copy_full"));
}

void linear_iadd(PyObject* self, PyObject* other) {
  // An in-place operator may return a different object from its left operand, so the result has to
  // be stored back. The same holds for linear_imul.
  py::object sum = checked(PyNumber_InPlaceAdd(linear_part(self).ptr(), other));
  set_linear_part(self, sum.ptr());
}

void linear_imul(PyObject* self, PyObject* other) {
  py::object product = checked(PyNumber_InPlaceMultiply(linear_part(self).ptr(), other));
  set_linear_part(self, product.ptr());
}

void refuse_factor(PyObject* self) {
  bool compact_linear = rv::is_compact(linear_part(self).ptr());
  raise_invalid_argument(compact_linear ? "Multiplier is infinite or NaN" : "Multiplier is Nan or Inf");
}

// Stops at the first value that is not finite; with n equal to 0 nothing is refused.
void check_factors(PyObject* self, const double* values, Py_ssize_t n) {
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!is_finite(values[i])) refuse_factor(self);
}

}  // namespace mq
}  // namespace rv
