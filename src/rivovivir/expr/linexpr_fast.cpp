#include "expr/linexpr_fast.h"

#include "expr/linexpr_api.h"

namespace rv {
namespace lin {
namespace fast {

namespace {

// An operand as the fast paths see it. The float test of an expression's
// coefficients is made while its terms are copied.
struct Operand {
  enum Kind { kOther, kNumber, kVar, kExpr };
  Kind kind = kOther;
  double value = 0.0;             // kNumber
  LinExprObject* expr = nullptr;  // kExpr
  PyObject* coeffs = nullptr;     // kExpr: its lists, as they were classified
  PyObject* vars = nullptr;
  Py_ssize_t size = 0;

  // An allocation may have run a collection and so user code: the
  // expression must still hold the same lists at the same length.
  bool unchanged() const {
    return kind != kExpr || (expr->cont == Py_None && expr->coeffs == coeffs &&
                             expr->vars == vars && PyList_GET_SIZE(coeffs) == size &&
                             PyList_GET_SIZE(vars) == size);
  }
};

// An exact LinExpr without tail whose lists are lists of equal length.
Operand plain_expr(PyObject* o) {
  Operand r;
  LinExprObject* e = as_linexpr(o);
  if (e->cont != Py_None || !e->coeffs || !PyList_CheckExact(e->coeffs) || !e->vars ||
      !PyList_CheckExact(e->vars) || PyList_GET_SIZE(e->coeffs) != PyList_GET_SIZE(e->vars))
    return r;
  r.kind = Operand::kExpr;
  r.expr = e;
  r.coeffs = e->coeffs;
  r.vars = e->vars;
  r.size = PyList_GET_SIZE(e->coeffs);
  return r;
}

// Without the module's own Var class under its name, a number or an
// expression might itself pass the Var test: nothing qualifies then.
Operand classify(PyObject* o, const VarTest& is_var) {
  Operand r;
  if (!is_var.own()) return r;
  if (is_exact_linexpr(o)) {
    r = plain_expr(o);
  } else if (is_var.exact(o)) {
    r.kind = Operand::kVar;
  } else if (PyFloat_CheckExact(o)) {
    r.kind = Operand::kNumber;
    r.value = PyFloat_AS_DOUBLE(o);
  } else if (PyLong_CheckExact(o)) {
    double d = PyLong_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();  // beyond a double: not a number to the expressions
      return r;
    }
    r.kind = Operand::kNumber;
    r.value = d;
  }
  return r;
}

bool all_floats(const Operand& e) {
  for (Py_ssize_t i = 0; i < e.size; ++i)
    if (!PyFloat_CheckExact(PyList_GET_ITEM(e.coeffs, i))) return false;
  return true;
}

// The two lists of a new expression, allocated at their final length and
// filled in order.
class Terms {
 public:
  explicit Terms(Py_ssize_t n) : coeffs_(checked(PyList_New(n))), vars_(checked(PyList_New(n))) {}

  void put(PyObject* coeff, PyObject* var) {  // both borrowed
    PyList_SET_ITEM(coeffs_.ptr(), at_, Py_NewRef(coeff));
    PyList_SET_ITEM(vars_.ptr(), at_, Py_NewRef(var));
    ++at_;
  }

  // The terms of `e`, each coefficient times m; for m == 1.0 the float
  // objects themselves. False (nothing usable) for a coefficient that is
  // no exact float.
  bool put_terms(const Operand& e, double m) {
    for (Py_ssize_t i = 0; i < e.size; ++i) {
      PyObject* c = PyList_GET_ITEM(e.coeffs, i);
      if (!PyFloat_CheckExact(c)) return false;
      PyObject* coeff = m == 1.0 ? Py_NewRef(c) : PyFloat_FromDouble(m * PyFloat_AS_DOUBLE(c));
      if (!coeff) throw PythonError{};
      PyList_SET_ITEM(coeffs_.ptr(), at_, coeff);
      PyList_SET_ITEM(vars_.ptr(), at_, Py_NewRef(PyList_GET_ITEM(e.vars, i)));
      ++at_;
    }
    return true;
  }

  py::object finish(double constant) {
    return from_lists(constant, std::move(coeffs_), std::move(vars_));
  }

 private:
  py::object coeffs_, vars_;
  Py_ssize_t at_ = 0;
};

// LinExpr(a) + b (`add`), then the tail rule of two-operand addition.
py::object expr_plus(const Operand& l, PyObject* b, const Operand& r) {
  Py_ssize_t extra = r.kind == Operand::kExpr ? r.size : r.kind == Operand::kVar ? 1 : 0;
  if (r.kind == Operand::kOther || (r.kind == Operand::kNumber && std::isnan(r.value))) return {};
  Terms out(l.size + extra);
  if (!l.unchanged() || !r.unchanged() || !out.put_terms(l, 1.0)) return {};
  double constant = l.expr->constant;
  if (r.kind == Operand::kExpr) {
    if (!out.put_terms(r, 1.0)) return {};
    constant = constant + 1.0 * r.expr->constant;
  } else if (r.kind == Operand::kVar) {
    out.put(unit_float(), b);
  } else {
    constant += r.value;
  }
  return headed(out.finish(constant));
}

// LinExpr(e) scaled in place by m (`_mul`).
py::object scale(const Operand& e, double m) {
  if (m != 1.0 && !is_finite(m)) return {};
  Terms out(e.size);
  if (!e.unchanged() || !out.put_terms(e, m)) return {};
  return out.finish(m == 1.0 ? e.expr->constant : e.expr->constant * m);
}

// LinExpr(x): the term (1.0, x); x must not convert to a float, since the
// constructor tests for a number first.
bool var_expr(PyObject* x, const VarTest& is_var) {
  return is_var.exact(x) && never_converts(Py_TYPE(x));
}

// LinExpr(x) followed by b times `sign` (`__iadd__` for 1.0, `__isub__`
// for -1.0, which adds each coefficient times -1.0).
py::object var_and(PyObject* x, PyObject* b, double sign, const VarTest& is_var) {
  if (!var_expr(x, is_var)) return {};
  Operand r = classify(b, is_var);
  switch (r.kind) {
    case Operand::kExpr: {
      Terms out(1 + r.size);
      if (!r.unchanged()) return {};
      out.put(unit_float(), x);
      if (!out.put_terms(r, sign)) return {};
      return out.finish(0.0 + sign * r.expr->constant);
    }
    case Operand::kVar: {
      Terms out(2);
      out.put(unit_float(), x);
      out.put(sign == 1.0 ? unit_float() : minus_one_float(), b);
      return out.finish(0.0);
    }
    case Operand::kNumber: {
      if (std::isnan(r.value)) return {};
      Terms out(1);
      out.put(unit_float(), x);
      double constant = 0.0;
      constant += sign * r.value;
      return out.finish(constant);
    }
    default:
      return {};
  }
}

// An exact LinExpr whose term lists can be appended to in place.
LinExprObject* growable(PyObject* self) {
  if (!is_exact_linexpr(self)) return nullptr;
  LinExprObject* e = as_linexpr(self);
  if (!e->coeffs || !PyList_Check(e->coeffs) || !e->vars || !PyList_Check(e->vars)) return nullptr;
  return e;
}

// self's lists grown by the terms of the plain expression r, each
// coefficient times `sign` (1.0 shares r's float objects), or left as they
// were. Nothing here runs user code, so the lists read stay valid, also
// when r is self.
bool append_terms(LinExprObject* e, const Operand& r, double sign) {
  if (!all_floats(r)) return false;
  double constant = e->constant + sign * r.expr->constant;
  ListGrowth grow(e->coeffs, e->vars);
  for (Py_ssize_t i = 0; i < r.size; ++i) {
    PyObject* c = PyList_GET_ITEM(r.coeffs, i);
    if (sign == 1.0) {
      grow.append(0, c);
    } else {
      py::object scaled = new_float(sign * PyFloat_AS_DOUBLE(c));
      grow.append(0, scaled.ptr());
    }
  }
  for (Py_ssize_t i = 0; i < r.size; ++i) grow.append(1, PyList_GET_ITEM(r.vars, i));
  grow.commit();
  e->constant = constant;
  return true;
}

// self's lists grown by b times `sign`, or left as they were.
bool append(PyObject* self, PyObject* b, double sign, const VarTest& is_var) {
  LinExprObject* e = growable(self);
  if (!e) return false;
  Operand r = classify(b, is_var);
  switch (r.kind) {
    case Operand::kExpr:
      return append_terms(e, r, sign);
    case Operand::kVar: {
      ListGrowth grow(e->coeffs, e->vars);
      grow.append(0, sign == 1.0 ? unit_float() : minus_one_float());
      grow.append(1, b);
      grow.commit();
      return true;
    }
    case Operand::kNumber:
      if (std::isnan(r.value)) return false;
      e->constant += sign * r.value;
      return true;
    default:
      return false;
  }
}

// number + sign * e: the constant made first, then e's terms and constant
// added (sign -1.0 as the product -1 * e makes them).
py::object number_and(double value, const Operand& r, double sign) {
  if (r.kind != Operand::kExpr || std::isnan(value)) return {};
  Terms out(r.size);
  if (!r.unchanged() || !out.put_terms(r, sign)) return {};
  double constant = sign == 1.0 ? r.expr->constant : r.expr->constant * sign;
  return headed(out.finish(value + 1.0 * constant));
}

}  // namespace

py::object sum(PyObject* a, PyObject* b, const VarTest& is_var) {
  Operand l = classify(a, is_var);
  if (l.kind == Operand::kNumber) return number_and(l.value, classify(b, is_var), 1.0);
  if (l.kind != Operand::kExpr) return {};
  return expr_plus(l, b, classify(b, is_var));
}

// a + (-1 * b): b's terms negated into new floats, or -1.0 as the
// coefficient of a Var, or the number negated into the constant.
py::object difference(PyObject* a, PyObject* b, const VarTest& is_var) {
  Operand l = classify(a, is_var);
  if (l.kind == Operand::kNumber) return number_and(l.value, classify(b, is_var), -1.0);
  if (l.kind != Operand::kExpr) return {};
  Operand r = classify(b, is_var);
  switch (r.kind) {
    case Operand::kExpr: {
      Terms out(l.size + r.size);
      if (!l.unchanged() || !r.unchanged() || !out.put_terms(l, 1.0) ||
          !out.put_terms(r, -1.0))
        return {};
      double negated = r.expr->constant * -1.0;
      return headed(out.finish(l.expr->constant + 1.0 * negated));
    }
    case Operand::kVar: {
      Terms out(l.size + 1);
      if (!l.unchanged() || !out.put_terms(l, 1.0)) return {};
      out.put(minus_one_float(), b);
      return headed(out.finish(l.expr->constant + 0.0));
    }
    case Operand::kNumber: {
      if (std::isnan(r.value)) return {};
      Operand negated = r;
      negated.value = -r.value;
      return expr_plus(l, nullptr, negated);
    }
    default:
      return {};
  }
}

py::object product(PyObject* a, PyObject* b, const VarTest& is_var) {
  Operand l = classify(a, is_var);
  if (l.kind == Operand::kOther || l.kind == Operand::kVar) return {};
  Operand r = classify(b, is_var);
  if (l.kind == Operand::kNumber && r.kind == Operand::kExpr) return scale(r, l.value);
  // An expression without terms on the left multiplies by its constant.
  if (l.kind == Operand::kExpr && l.size > 0 && r.kind == Operand::kNumber)
    return scale(l, r.value);
  return {};
}

py::object scaled(PyObject* e, double m, const VarTest& is_var) {
  Operand l = classify(e, is_var);
  if (l.kind != Operand::kExpr || l.size == 0) return {};
  return scale(l, m);
}

bool add_expr(PyObject* self, PyObject* b) {
  LinExprObject* e = growable(self);
  if (!e) return false;
  Operand r = plain_expr(b);
  return r.kind == Operand::kExpr && append_terms(e, r, 1.0);
}

bool iadd(PyObject* self, PyObject* b, const VarTest& is_var) {
  return append(self, b, 1.0, is_var);
}

bool isub(PyObject* self, PyObject* b, const VarTest& is_var) {
  return append(self, b, -1.0, is_var);
}

py::object of_var(PyObject* x, const VarTest& is_var) {
  if (!var_expr(x, is_var)) return {};
  Terms out(1);
  out.put(unit_float(), x);
  return out.finish(0.0);
}

py::object var_plus(PyObject* x, PyObject* b, const VarTest& is_var) {
  return var_and(x, b, 1.0, is_var);
}

py::object var_minus(PyObject* x, PyObject* b, const VarTest& is_var) {
  return var_and(x, b, -1.0, is_var);
}

py::object var_scaled(PyObject* x, double m, const VarTest& is_var) {
  if (!var_expr(x, is_var) || (m != 1.0 && !is_finite(m))) return {};
  Terms out(1);
  if (m == 1.0) {
    out.put(unit_float(), x);
    return out.finish(0.0);
  }
  py::object coeff = new_float(m * 1.0);
  out.put(coeff.ptr(), x);
  return out.finish(0.0 * m);
}

}  // namespace fast
}  // namespace lin
}  // namespace rv
