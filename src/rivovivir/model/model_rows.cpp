// The row building core: expression terms to index and value arrays, the
// library's clean-up, one add call, and the new row's handle.
#include "core/extern.h"
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "model/build_support.h"
#include "model/row_building.h"
#include "model/row_terms.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {

namespace {

// Adds one constraint row to a model from a Python expression. Model.__addConstr passes its
// arguments to add_row, which turns a scalar or variable into a linear expression and picks the
// linear or quadratic builder. Each builder flattens the expression before reading it, gathers and
// cleans the terms, and moves the constant to the right-hand side. It then reserves a handle,
// calls the library, and keeps the handle only after the return code has been checked.
double infinity() {
  py::object inf = pmr_constant(RV_STR("INFINITY"));
  return float_value(inf.ptr());
}

py::object add_linear_row(PyObject* self, PyObject* expr, PyObject* sense, PyObject* lower,
                          PyObject* upper, PyObject* name) {
  lin::flatten(expr);
  char sense_c = first_char_code(sense);
  double constant = as_linexpr(expr)->constant;
  double rhs = float_value(upper) - constant;
  double lo = float_value(lower);
  double inf = infinity();
  // The row holds only terms, so the constant moves to both limits: x + 3 within 1 and 10 becomes
  // x within -2 and 7. An infinite lower limit is left alone, as the choice of library call below
  // depends on it.
  if (lo > -inf) lo -= constant;
  LinearTerms terms;
  append_linear(terms, expr, 1.0, RowVariables(self));
  clean(terms);
  LibraryText text(name);
  HandleReservation handle(self, ElementKind::Constr, numbers_at_once(self));
  PMRmodel* model = live_model(self);
  // Without a finite lower limit the row is one-sided and sense_c applies; otherwise both limits
  // are passed and the sense is not used.
  int rc = lo <= -inf ? PMRaddconstr(model, terms.count(), terms.ind.data(), terms.val.data(), sense_c,
                                     rhs, text.c_str())
                      : PMRaddrangeconstr(model, terms.count(), terms.ind.data(), terms.val.data(), lo,
                                          rhs, text.c_str());
  check_model_call(rc, self);
  return handle.keep();
}

py::object add_quadratic_row(PyObject* self, PyObject* expr, PyObject* sense, PyObject* upper,
                             PyObject* name) {
  quad::flatten(expr);
  PyObject* linear = as_quadexpr(expr)->linexpr;
  py::object linear_part = borrowed(linear ? linear : Py_None);
  lin::flatten(linear_part.ptr());
  RowVariables vars(self);
  LinearTerms lterms;
  append_linear(lterms, linear_part.ptr(), 1.0, vars);
  clean(lterms);
  QuadraticTerms qterms;
  append_quadratic(qterms, expr, vars);
  clean(qterms);
  // The constant of a quadratic expression sits in its linear part: x * x + 1 with upper limit 5
  // gets the right-hand side 4.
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

py::object minus_infinity() {
  py::object inf = pmr_constant(RV_STR("INFINITY"));
  return checked(PyNumber_Negative(inf.ptr()));
}

py::object add_row(PyObject* self, PyObject* expr_in, PyObject* sense, PyObject* lower, PyObject* upper,
                   PyObject* name) {
  setup_lists(self);
  py::object expr = borrowed(expr_in);
  // Expressions of the exact types skip the scalar and variable tests; other values that pass one
  // are wrapped as a linear expression.
  if (!is_exact_linexpr(expr_in) && !is_exact_quadexpr(expr_in) && (is_scalar(expr_in) || VarTest()(expr_in)))
    expr = lin::make(expr_in);
  if (is_linexpr(expr.ptr())) return add_linear_row(self, expr.ptr(), sense, lower, upper, name);
  // No lower limit is passed on here, so a quadratic row is described by sense and upper alone.
  if (is_quadexpr(expr.ptr())) return add_quadratic_row(self, expr.ptr(), sense, upper, name);
  throw PelmoraException(0, "Invalid argument to Model.addConstr");
}

namespace {

// The raw indices follow the signature string, with self at 0 and name at 5, so reordering one
// means reordering the other.
RV_MEMBER(model_private_addConstr, "Model.__addConstr", "(self, expr, sense, lower, upper, name)", nullptr) {
  return add_row(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4), a.raw(5));
}

}  // namespace
}  // namespace rv
