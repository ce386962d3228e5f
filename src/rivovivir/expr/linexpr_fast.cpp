#include "expr/linexpr_fast.h"

#include "expr/linexpr_api.h"
#include "expr/linexpr_native.h"

namespace rv {
namespace lin {
namespace fast {

namespace {

// An operand as the fast paths see it. An expression's terms are native
// or lists of exact floats; the float test of lists is made before their
// terms are copied.
struct Operand {
  enum Kind { kOther, kNumber, kVar, kExpr };
  Kind kind = kOther;
  double value = 0.0;             // kNumber
  LinExprObject* expr = nullptr;  // kExpr
  bool native = false;            // kExpr: terms in `block` ...
  TermBlockObject* block = nullptr;
  PyObject* coeffs = nullptr;     // ... or in these lists
  PyObject* vars = nullptr;
  Py_ssize_t size = 0;

  // An allocation may have run a collection and so user code: the
  // expression must still hold the same terms.
  bool unchanged() const {
    if (kind != kExpr) return true;
    if (expr->cont != Py_None) return false;
    if (native) return is_native(expr) && expr->block == block && expr->nterms == size;
    return expr->coeff_list == coeffs && expr->var_list == vars && PyList_GET_SIZE(coeffs) == size &&
           PyList_GET_SIZE(vars) == size;
  }

  // Every coefficient reads as a double (runs no Python code).
  bool readable() const {
    if (kind != kExpr || native) return true;
    for (Py_ssize_t i = 0; i < size; ++i)
      if (!PyFloat_CheckExact(PyList_GET_ITEM(coeffs, i))) return false;
    return true;
  }

  // Appends the terms, each coefficient times m.
  void copy_into(TermBlockObject* b, double m) const {
    if (native) {
      for (Py_ssize_t i = 0; i < size; ++i)
        terms::append(b, m == 1.0 ? block->terms[i].coeff : m * block->terms[i].coeff, block->terms[i].var);
      return;
    }
    for (Py_ssize_t i = 0; i < size; ++i) {
      double c = PyFloat_AS_DOUBLE(PyList_GET_ITEM(coeffs, i));
      terms::append(b, m == 1.0 ? c : m * c, PyList_GET_ITEM(vars, i));
    }
  }
};

// An exact LinExpr without tail: native, or lists of equal length.
Operand plain_expr(PyObject* o) {
  Operand r;
  LinExprObject* e = as_linexpr(o);
  if (e->cont != Py_None) return r;
  if (is_native(e)) {
    r.native = true;
    r.block = e->block;
    r.size = e->nterms;
  } else {
    if (!PyList_CheckExact(e->coeff_list) || !PyList_CheckExact(e->var_list) ||
        PyList_GET_SIZE(e->coeff_list) != PyList_GET_SIZE(e->var_list))
      return r;
    r.coeffs = e->coeff_list;
    r.vars = e->var_list;
    r.size = PyList_GET_SIZE(e->coeff_list);
  }
  r.kind = Operand::kExpr;
  r.expr = e;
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

// What follows the first operand's terms in a new expression: another
// expression's terms times a factor, and one more term.
struct Tail {
  const Operand* expr = nullptr;
  double factor = 1.0;
  PyObject* var = nullptr;
  double var_coeff = 1.0;
  Py_ssize_t size() const { return (expr ? expr->size : 0) + (var ? 1 : 0); }
};

// A new expression with the given constant whose own terms are those of
// `first` times `m`, then `tail`. The first operand's block is shared when
// the new terms extend it in place (or are exactly its terms); otherwise a
// new block is filled. Empty when an operand changed under an allocation
// or holds a coefficient that is no float; nothing is changed then.
py::object build(double constant, const Operand* first, double m, const Tail& tail) {
  Py_ssize_t lead = first ? first->size : 0;
  Py_ssize_t extra = tail.size();
  TermBlockObject* shared = nullptr;
  if (first && first->native && first->block && m == 1.0 &&
      (extra == 0 || (lead == first->block->size && terms::room(first->block) >= extra)))
    shared = first->block;
  py::object fresh;
  if (!shared && lead + extra > 0)
    fresh = py::reinterpret_steal<py::object>(
        reinterpret_cast<PyObject*>(terms::new_block(terms::capacity_for(lead + extra))));
  py::object result = native::make(constant, nullptr, 0);
  if ((first && (!first->unchanged() || !first->readable())) ||
      (tail.expr && (!tail.expr->unchanged() || !tail.expr->readable())))
    return {};
  if (shared && extra > 0 && (shared->size != lead || terms::room(shared) < extra)) return {};
  TermBlockObject* target = shared ? shared : reinterpret_cast<TermBlockObject*>(fresh.ptr());
  if (!shared && first) first->copy_into(target, m);
  if (tail.expr) tail.expr->copy_into(target, tail.factor);
  if (tail.var) terms::append(target, tail.var_coeff, tail.var);
  native::set_terms(as_linexpr(result.ptr()), target, lead + extra);
  return result;
}

// LinExpr(a) + b (`add`), then the tail rule of two-operand addition.
py::object expr_plus(const Operand& l, PyObject* b, const Operand& r) {
  if (r.kind == Operand::kOther || (r.kind == Operand::kNumber && std::isnan(r.value))) return {};
  Tail tail;
  double constant = l.expr->constant;
  if (r.kind == Operand::kExpr) {
    tail.expr = &r;
    constant = constant + 1.0 * r.expr->constant;
  } else if (r.kind == Operand::kVar) {
    tail.var = b;
  } else {
    constant += r.value;
  }
  py::object sum = build(constant, &l, 1.0, tail);
  return sum ? headed(std::move(sum)) : sum;
}

// LinExpr(e) scaled in place by m (`_mul`).
py::object scale(const Operand& e, double m) {
  if (m != 1.0 && !is_finite(m)) return {};
  return build(m == 1.0 ? e.expr->constant : e.expr->constant * m, &e, m, Tail());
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
  Tail tail;
  double constant = 0.0;
  switch (r.kind) {
    case Operand::kExpr:
      tail.expr = &r;
      tail.factor = sign;
      constant = 0.0 + sign * r.expr->constant;
      break;
    case Operand::kVar:
      tail.var = b;
      tail.var_coeff = sign;
      break;
    case Operand::kNumber:
      if (std::isnan(r.value)) return {};
      constant += sign * r.value;
      break;
    default:
      return {};
  }
  py::object block = py::reinterpret_steal<py::object>(
      reinterpret_cast<PyObject*>(terms::new_block(terms::capacity_for(1 + tail.size()))));
  py::object result = native::make(constant, nullptr, 0);
  if (tail.expr && (!tail.expr->unchanged() || !tail.expr->readable())) return {};
  auto* target = reinterpret_cast<TermBlockObject*>(block.ptr());
  terms::append(target, 1.0, x);
  if (tail.expr) tail.expr->copy_into(target, tail.factor);
  if (tail.var) terms::append(target, tail.var_coeff, tail.var);
  native::set_terms(as_linexpr(result.ptr()), target, target->size);
  return result;
}

// An exact LinExpr whose own terms can be appended to in place.
LinExprObject* growable(PyObject* self) {
  if (!is_exact_linexpr(self)) return nullptr;
  LinExprObject* e = as_linexpr(self);
  if (is_native(e)) return e;
  if (!e->coeff_list || !PyList_Check(e->coeff_list) || !e->var_list || !PyList_Check(e->var_list))
    return nullptr;
  return e;
}

// self's lists grown by the terms of the plain expression r, each
// coefficient times `sign` (1.0 shares r's float objects), or left as they
// were. Nothing here runs user code, so the lists read stay valid, also
// when r is self.
bool append_to_lists(LinExprObject* e, const Operand& r, double sign) {
  if (!r.readable()) return false;
  double constant = e->constant + sign * r.expr->constant;
  ListGrowth grow(e->coeff_list, e->var_list);
  for (Py_ssize_t i = 0; i < r.size; ++i) {
    double c = r.native ? r.block->terms[i].coeff : PyFloat_AS_DOUBLE(PyList_GET_ITEM(r.coeffs, i));
    if (sign == 1.0 && !r.native) {
      grow.append(0, PyList_GET_ITEM(r.coeffs, i));
    } else {
      py::object scaled = new_float(sign == 1.0 ? c : sign * c);
      grow.append(0, scaled.ptr());
    }
  }
  for (Py_ssize_t i = 0; i < r.size; ++i)
    grow.append(1, r.native ? r.block->terms[i].var : PyList_GET_ITEM(r.vars, i));
  grow.commit();
  e->constant = constant;
  return true;
}

// The terms of r, times `sign`, appended to a native expression.
bool append_terms(LinExprObject* e, const Operand& r, double sign) {
  if (!is_native(e)) return append_to_lists(e, r, sign);
  double constant = e->constant + sign * r.expr->constant;
  bool done = native::append(e, r.size, [&](TermBlockObject* b) {
    if (!r.unchanged() || !r.readable()) return false;
    r.copy_into(b, sign);
    return true;
  });
  if (done) e->constant = constant;
  return done;
}

// The term (coeff, var) appended to e's own terms.
bool append_var_term(LinExprObject* e, double coeff, PyObject* var, PyObject* coeff_object) {
  if (is_native(e)) {
    return native::append(e, 1, [&](TermBlockObject* b) {
      terms::append(b, coeff, var);
      return true;
    });
  }
  ListGrowth grow(e->coeff_list, e->var_list);
  grow.append(0, coeff_object);
  grow.append(1, var);
  grow.commit();
  return true;
}

// self's terms grown by b times `sign`, or left as they were.
bool append(PyObject* self, PyObject* b, double sign, const VarTest& is_var) {
  LinExprObject* e = growable(self);
  if (!e) return false;
  Operand r = classify(b, is_var);
  switch (r.kind) {
    case Operand::kExpr:
      return append_terms(e, r, sign);
    case Operand::kVar:
      return append_var_term(e, sign, b, sign == 1.0 ? unit_float() : minus_one_float());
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
  double constant = sign == 1.0 ? r.expr->constant : r.expr->constant * sign;
  py::object sum = build(value + 1.0 * constant, &r, sign, Tail());
  return sum ? headed(std::move(sum)) : sum;
}

}  // namespace

py::object sum(PyObject* a, PyObject* b, const VarTest& is_var) {
  Operand l = classify(a, is_var);
  if (l.kind == Operand::kNumber) return number_and(l.value, classify(b, is_var), 1.0);
  if (l.kind != Operand::kExpr) return {};
  return expr_plus(l, b, classify(b, is_var));
}

// a + (-1 * b): b's terms negated, or -1.0 as the coefficient of a Var, or
// the number negated into the constant.
py::object difference(PyObject* a, PyObject* b, const VarTest& is_var) {
  Operand l = classify(a, is_var);
  if (l.kind == Operand::kNumber) return number_and(l.value, classify(b, is_var), -1.0);
  if (l.kind != Operand::kExpr) return {};
  Operand r = classify(b, is_var);
  Tail tail;
  double constant;
  switch (r.kind) {
    case Operand::kExpr: {
      tail.expr = &r;
      tail.factor = -1.0;
      double negated = r.expr->constant * -1.0;
      constant = l.expr->constant + 1.0 * negated;
      break;
    }
    case Operand::kVar:
      tail.var = b;
      tail.var_coeff = -1.0;
      constant = l.expr->constant + 0.0;
      break;
    case Operand::kNumber: {
      if (std::isnan(r.value)) return {};
      Operand negated = r;
      negated.value = -r.value;
      return expr_plus(l, nullptr, negated);
    }
    default:
      return {};
  }
  py::object result = build(constant, &l, 1.0, tail);
  return result ? headed(std::move(result)) : result;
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
  return term(1.0, x);
}

py::object var_plus(PyObject* x, PyObject* b, const VarTest& is_var) {
  return var_and(x, b, 1.0, is_var);
}

py::object var_minus(PyObject* x, PyObject* b, const VarTest& is_var) {
  return var_and(x, b, -1.0, is_var);
}

py::object var_scaled(PyObject* x, double m, const VarTest& is_var) {
  if (!var_expr(x, is_var) || (m != 1.0 && !is_finite(m))) return {};
  if (m == 1.0) return term(1.0, x);
  // As LinExpr(x) scaled: the constant 0.0 times m (-0.0 for a negative m).
  py::object e = term(m * 1.0, x);
  as_linexpr(e.ptr())->constant = 0.0 * m;
  return e;
}

}  // namespace fast
}  // namespace lin
}  // namespace rv
