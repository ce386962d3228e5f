// The row building core: expression terms to index and value arrays, the
// library's clean-up, one add call, and the new row's handle.
#include "core/extern.h"
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "model/building/build_support.h"
#include "model/building/row_building.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <pelmora_c.h>

#include <cmath>

namespace rv {

namespace {

double infinity() {
  py::object inf = pmr_constant(RV_STR("INFINITY"));
  return float_value(inf.ptr());
}

// The linear row lhs - rhs, read from the sides in place: `lhs` a flattened
// LinExpr; the right side a flattened LinExpr, a Var, or only a number.
struct LinearDifference {
  // Borrowed, like the two pointers below: the caller keeps the objects alive until post_linear
  // returns.
  PyObject* lhs;
  // read_in_place fills one of these three right sides. Left at their defaults they mean zero,
  // which is how add_row posts a single expression.
  PyObject* rhs_expr = nullptr;
  PyObject* rhs_var = nullptr;
  double rhs_number = 0.0;
};

// Moves the constants to the right and the variables to the left. For 2x + 3 <= y + 5 with upper
// 0, constant is 3 - 5 = -2, rhs is 0 + 2 = 2, and the row becomes 2x - y <= 2. Both expressions
// must be flattened already.
py::object post_linear(PyObject* self, const LinearDifference& row, PyObject* sense, PyObject* lower,
                       PyObject* upper, PyObject* name) {
  char sense_c = first_char_code(sense);
  double constant = as_linexpr(row.lhs)->constant - row.rhs_number;
  if (row.rhs_expr) constant -= as_linexpr(row.rhs_expr)->constant;
  double rhs = float_value(upper) - constant;
  double lo = float_value(lower);
  double inf = infinity();
  // A lower bound at or below -inf means there is none and stays unshifted, so the choice of add
  // call below still sees it as absent. A finite one moves with rhs: 1 <= x + 2 <= 4 becomes -1 <=
  // x <= 2.
  if (lo > -inf) lo -= constant;
  LinearTerms terms;
  RowVariables vars(self);
  append_linear(terms, row.lhs, 1.0, vars);
  if (row.rhs_expr) append_linear(terms, row.rhs_expr, -1.0, vars);
  if (row.rhs_var) append_var(terms, row.rhs_var, -1.0, vars);
  // Runs once both sides are in, so a variable standing on both sides reaches the library as two
  // entries of the same arrays.
  clean(terms);
  LibraryText text(name);
  // Reserved before the library call but kept only after its return code is checked, so a failed
  // add throws before keep().
  HandleReservation handle(self, ElementKind::Constr, numbers_at_once(self));
  PMRmodel* model = live_model(self);
  // The sense goes only to the one-sided call; a range row is described by its two bounds.
  int rc = lo <= -inf ? PMRaddconstr(model, terms.count(), terms.ind.data(), terms.val.data(), sense_c,
                                     rhs, text.c_str())
                      : PMRaddrangeconstr(model, terms.count(), terms.ind.data(), terms.val.data(), lo,
                                          rhs, text.c_str());
  check_model_call(rc, self);
  return handle.keep();
}

// The right side of a comparison whose difference with an exact LinExpr can
// be read in place; false for anything the subtraction must handle (other
// types, NaN, which it refuses, and ints beyond a double).
bool read_in_place(PyObject* rhs, LinearDifference& row) {
  // Exact types only: subclasses of float and int, bool among them, may define their own
  // subtraction and fall through to false.
  if (PyFloat_CheckExact(rhs)) {
    row.rhs_number = PyFloat_AS_DOUBLE(rhs);
    return !std::isnan(row.rhs_number);
  }
  if (PyLong_CheckExact(rhs)) {
    row.rhs_number = PyLong_AsDouble(rhs);
    if (row.rhs_number == -1.0 && PyErr_Occurred()) {
      // Cleared so that the caller's fallback subtraction starts with no exception pending and can
      // raise its own.
      PyErr_Clear();
      return false;
    }
    return true;
  }
  if (is_exact_linexpr(rhs)) {
    // post_linear reads the constant and the terms directly, so the flattening has to happen by
    // now.
    lin::own::flatten(rhs);
    row.rhs_expr = rhs;
    return true;
  }
  if (reinterpret_cast<PyObject*>(Py_TYPE(rhs)) == handle_class(ElementKind::Var)) {
    row.rhs_var = rhs;
    return true;
  }
  return false;
}

py::object add_quadratic_row(PyObject* self, PyObject* expr, PyObject* sense, PyObject* upper,
                             PyObject* name) {
  quad::flatten(expr);
  PyObject* linear = as_quadexpr(expr)->linexpr;
  // Held for the whole call, since looking up positions may run Python code that replaces the
  // expression's linear part.
  py::object linear_part = borrowed(linear ? linear : Py_None);
  lin::flatten(linear_part.ptr());
  RowVariables vars(self);
  LinearTerms lterms;
  append_linear(lterms, linear_part.ptr(), 1.0, vars);
  clean(lterms);
  QuadraticTerms qterms;
  append_quadratic(qterms, expr, vars);
  clean(qterms);
  // The constant of the linear part moves to the right: x*x + x + 3 <= 5 is posted with rhs 5 - 3
  // = 2.
  double rhs = float_value(upper) - as_linexpr(linear_part.ptr())->constant;
  char sense_c = first_char_code(sense);
  LibraryText text(name);
  HandleReservation handle(self, ElementKind::QConstr, false);
  int rc = PMRaddqconstr(live_model(self), lterms.count(), lterms.ind.data(), lterms.val.data(),
                         qterms.count(), qterms.row.data(), qterms.col.data(), qterms.val.data(), sense_c,
                         rhs, text.c_str());
  check_model_call(rc, self);
  return handle.keep();
}

}  // namespace

py::object add_against_zero(PyObject* self, PyObject* expr, PyObject* sense, PyObject* name) {
  py::object inf = pmr_constant(RV_STR("INFINITY"));
  // A lower bound of minus infinity makes post_linear choose the one-sided call, so the sense
  // decides the row.
  py::object lower = checked(PyNumber_Negative(inf.ptr()));
  py::object zero = new_float(0.0);
  return add_row(self, expr, sense, lower.ptr(), zero.ptr(), name);
}

py::object add_row(PyObject* self, PyObject* expr_in, PyObject* sense, PyObject* lower, PyObject* upper,
                   PyObject* name) {
  setup_lists(self);
  py::object expr = borrowed(expr_in);
  // The exact type tests come first to spare ready expressions the other checks. A number or a
  // variable is wrapped as a LinExpr, so a bare 3 becomes a row without terms whose constant is 3.
  if (!is_exact_linexpr(expr_in) && !is_exact_quadexpr(expr_in) && (is_scalar(expr_in) || VarTest()(expr_in)))
    expr = lin::make(expr_in);
  if (is_linexpr(expr.ptr())) {
    lin::flatten(expr.ptr());
    return post_linear(self, LinearDifference{expr.ptr()}, sense, lower, upper, name);
  }
  if (is_quadexpr(expr.ptr())) return add_quadratic_row(self, expr.ptr(), sense, upper, name);
  throw PelmoraException(0, "Invalid argument to Model.addConstr");
}

// Avoids building the difference when the left side is an exact LinExpr and the right side is
// simple. For 2x + 3 <= y, rhs_var is y and the row posted is 2x - y <= -3.
py::object add_comparison(PyObject* self, PyObject* lhs, PyObject* sense, PyObject* rhs, PyObject* name) {
  if (is_exact_linexpr(lhs)) {
    LinearDifference row{lhs};
    if (read_in_place(rhs, row)) {
      setup_lists(self);
      lin::own::flatten(lhs);
      py::object inf = pmr_constant(RV_STR("INFINITY"));
      py::object lower = checked(PyNumber_Negative(inf.ptr()));
      py::object zero = new_float(0.0);
      return post_linear(self, row, sense, lower.ptr(), zero.ptr(), name);
    }
  }
  // Python's own subtraction handles the other cases, so overloaded operators and their errors
  // apply as usual.
  py::object expr = checked(PyNumber_Subtract(lhs, rhs));
  return add_against_zero(self, expr.ptr(), sense, name);
}

namespace {

// The raw arguments are read by position, so the signature string and the parameter order of
// add_row have to stay in step.
RV_MEMBER(model_private_addConstr, "Model.__addConstr", "(self, expr, sense, lower, upper, name)", nullptr) {
  return add_row(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4), a.raw(5));
}

}  // namespace
}  // namespace rv
