// Var operators: each wraps the variable in a fresh one-term LinExpr and
// hands the work to that expression's operator, so a comparison builds a
// TempConstr and arithmetic a LinExpr or QuadExpr. The variable itself is
// never changed; the in-place forms rebind the name to the new expression.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_fast.h"
#include <cxxabi.h>

namespace rv {
namespace {

// LinExpr(x): the single term (1.0, x). The Var test is read once per
// operator and handed to the fast paths.
py::object as_expr(PyObject* x, const VarTest& is_var) {
  if (py::object e = lin::fast::of_var(x, is_var)) return e;
  return lin::make(x);
}

py::object as_expr(PyObject* x) { return as_expr(x, VarTest()); }

py::object compare(Args a, PyObject* sense_name) {
  return lin::temp_constr(as_expr(a.raw(0)).ptr(), sense_name, a.raw(1));
}

// LinExpr(x).__iadd__(b) and LinExpr(x).__isub__(b).
py::object plus(PyObject* x, PyObject* b) {
  VarTest is_var;
  if (py::object e = lin::fast::var_plus(x, b, is_var)) return e;
  return lin::iadd(as_expr(x, is_var).ptr(), b);
}

py::object minus(PyObject* x, PyObject* b) {
  VarTest is_var;
  if (py::object e = lin::fast::var_minus(x, b, is_var)) return e;
  return lin::isub(as_expr(x, is_var).ptr(), b);
}

// LinExpr(x).__imul__(m) for a float m.
py::object scaled(PyObject* x, PyObject* m) {
  VarTest is_var;
  if (py::object e = lin::fast::var_scaled(x, PyFloat_AS_DOUBLE(m), is_var)) return e;
  return lin::imul(as_expr(x, is_var).ptr(), m);
}

// x * a: LinExpr(float(a), x) when a converts, else LinExpr(x).__imul__(a).
py::object times(PyObject* x, PyObject* factor) {
  double d;
  if (try_double(factor, &d)) {
    try {
      py::object coeff = PyFloat_CheckExact(factor) ? borrowed(factor) : new_float(d);
      VarTest is_var;
      if (is_var(x)) return lin::term(coeff.ptr(), x);
      return lin::make(coeff.ptr(), x);
    } catch (const abi::__forced_unwind&) {
      throw;
    } catch (...) {
      PyErr_Clear();
    }
  }
  return lin::imul(as_expr(x).ptr(), factor);
}

RV_MEMBER(var_dunder_le, "Var.__le__", "(self, rhs)", nullptr) {
  return compare(a, RV_STR("LESS_EQUAL"));
}

RV_MEMBER(var_dunder_ge, "Var.__ge__", "(self, rhs)", nullptr) {
  return compare(a, RV_STR("GREATER_EQUAL"));
}

RV_MEMBER(var_dunder_eq, "Var.__eq__", "(self, rhs)", nullptr) {
  if (a.raw(1) == Py_None) return borrowed(Py_False);
  return compare(a, RV_STR("EQUAL"));
}

RV_MEMBER(var_dunder_ne, "Var.__ne__", "(self, rhs)", nullptr) {
  if (a.raw(1) == Py_None) return borrowed(Py_True);
  raise_usage_error("Inequality constraints not supported");
}

RV_MEMBER(var_dunder_add, "Var.__add__", "(self, expr)", nullptr) {
  return plus(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_radd, "Var.__radd__", "(self, expr)", nullptr) {
  return plus(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_iadd, "Var.__iadd__", "(self, expr)", nullptr) {
  return plus(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_sub, "Var.__sub__", "(self, expr)", nullptr) {
  return minus(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_rsub, "Var.__rsub__", "(self, expr)", nullptr) {
  py::object x = as_expr(a.raw(0));
  return checked(PyNumber_Subtract(a.raw(1), x.ptr()));
}

RV_MEMBER(var_dunder_isub, "Var.__isub__", "(self, expr)", nullptr) {
  return minus(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_mul, "Var.__mul__", "(self, expr)", nullptr) {
  return times(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_rmul, "Var.__rmul__", "(self, expr)", nullptr) {
  return times(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_imul, "Var.__imul__", "(self, expr)", nullptr) {
  return lin::imul(as_expr(a.raw(0)).ptr(), a.raw(1));
}

// (1/a) x. The divisor converts as a C double does (numbers only, no
// texts); any failure to form 1/a, division by zero included, is the
// module's own error.
py::object divided(PyObject* x, PyObject* divisor) {
  double d = PyFloat_AsDouble(divisor);
  if (d == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    raise_invalid_argument("Divisor must be a constant");
  }
  if (d == 0.0) raise_invalid_argument("Divisor must be a constant");
  py::object reciprocal = new_float(1.0 / d);
  return scaled(x, reciprocal.ptr());
}

RV_MEMBER(var_dunder_div, "Var.__div__", "(self, constant)", nullptr) {
  return divided(a.raw(0), a.raw(1));
}

RV_MEMBER(var_dunder_truediv, "Var.__truediv__", "(self, constant)", nullptr) {
  return divided(a.raw(0), a.raw(1));
}

// LinExpr(x).__imul__(-1) converts -1 to the float -1.0 first.
RV_MEMBER(var_dunder_neg, "Var.__neg__", "(self)", nullptr) {
  return scaled(a.raw(0), minus_one_float());
}

RV_MEMBER(var_dunder_pow, "Var.__pow__", "(self, exponent)", nullptr) {
  if (!equals_two(a.raw(1))) return not_implemented_value();
  return times(a.raw(0), a.raw(0));
}

}  // namespace
}  // namespace rv
