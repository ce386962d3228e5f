// LinExpr operators: the number routines (entered with the operands in
// expression order, the LinExpr on either side), the in-place forms, the
// explicit reflected methods and the comparisons that build TempConstr.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_fast.h"
#include "expr/linexpr_methods.h"
#include "expr/quadexpr_api.h"
#include <cxxabi.h>

namespace rv {
namespace lin {

namespace {

PyObject* minus_one() {
  static PyObject* value = PyLong_FromLong(-1);  // kept for the life of the process
  return value;
}

// Operands the LinExpr routines take: a Var, a LinExpr, or a number.
bool accepted(PyObject* o, const VarTest& is_var) {
  return is_exact_linexpr(o) || is_var(o) || is_linexpr(o) || is_scalar(o);
}

// -1 * b, without the interpreter's dispatch for the common exact types.
py::object negated(PyObject* b, const VarTest& is_var) {
  if (is_exact_linexpr(b)) return product(minus_one(), b);
  if (reinterpret_cast<PyObject*>(Py_TYPE(b)) == is_var.cls()) return term(-1.0, b);
  return checked(PyNumber_Multiply(minus_one(), b));
}

py::object plus(PyObject* a, PyObject* b) {
  if (is_exact_linexpr(a) && is_exact_linexpr(b)) return sum(a, b);
  return checked(PyNumber_Add(a, b));
}

// The scaled copy LinExpr(source) * factor.
py::object scaled(PyObject* source, PyObject* factor) {
  py::object result = make(source);
  own::mul(result.ptr(), factor);
  return result;
}

}  // namespace

py::object sum(PyObject* a, PyObject* b) {
  VarTest is_var;
  if (py::object result = fast::sum(a, b, is_var)) return result;
  if (!accepted(b, is_var) || !accepted(a, is_var)) return not_implemented_value();
  py::object result = make(a);
  own::add(result.ptr(), b, nullptr);
  return headed(std::move(result));
}

py::object difference(PyObject* a, PyObject* b) {
  VarTest is_var;
  if (py::object result = fast::difference(a, b, is_var)) return result;
  if (!accepted(b, is_var) || !accepted(a, is_var)) return not_implemented_value();
  py::object neg = negated(b, is_var);
  return plus(a, neg.ptr());
}

py::object product(PyObject* a, PyObject* b) {
  VarTest is_var;
  if (py::object result = fast::product(a, b, is_var)) return result;
  if (!accepted(b, is_var) || !accepted(a, is_var)) return not_implemented_value();
  if (is_scalar(a)) return scaled(b, a);
  // A number operand (a one-element array among them) scales the left
  // operand below rather than becoming an expression of its own.
  if (is_linexpr(a) && size(a) == 0 && !is_scalar(b)) return scaled(b, new_float(constant(a)).ptr());
  if (is_linexpr(b) && size(b) == 0) return scaled(a, new_float(constant(b)).ptr());
  if (is_var(b) || is_linexpr(b)) {
    py::object result = quad::make(a);
    quad::own::mul(result.ptr(), b);
    return result;
  }
  return scaled(a, b);
}

py::object iadd(PyObject* self, PyObject* b) {
  if (is_exact_linexpr(b)) {
    if (!fast::add_expr(self, b)) add(self, b);
    return borrowed(self);
  }
  VarTest is_var;
  if (fast::iadd(self, b, is_var)) return borrowed(self);
  if (is_var(b)) {
    own::append_var(self, b);
    return borrowed(self);
  }
  if (!is_linexpr(b) && !is_scalar(b)) return not_implemented_value();
  add(self, b);
  return borrowed(self);
}

py::object isub(PyObject* self, PyObject* b) {
  VarTest is_var;
  if (fast::isub(self, b, is_var)) return borrowed(self);
  if (!accepted(b, is_var)) return not_implemented_value();
  add(self, b, minus_one_float());
  return borrowed(self);
}

py::object imul(PyObject* self, PyObject* b) {
  VarTest is_var;
  if (!accepted(b, is_var)) return not_implemented_value();
  // Scaling in place by float(b) first; any failure (b a Var or LinExpr,
  // or refused by _mul) is dropped and the product takes over. A type
  // that never converts skips the attempt instead of raising in it.
  py::object factor;
  if (PyFloat_CheckExact(b)) {
    factor = borrowed(b);
  } else if (!never_converts(Py_TYPE(b))) {
    PyObject* f = PyNumber_Float(b);
    if (f) factor = py::reinterpret_steal<py::object>(f);
    else PyErr_Clear();
  }
  if (factor) {
    try {
      mul(self, factor.ptr());
      return borrowed(self);
    } catch (const abi::__forced_unwind&) {
      throw;
    } catch (...) {
      PyErr_Clear();
    }
  }
  return product(self, b);
}

py::object temp_constr(PyObject* lhs, PyObject* sense_name, PyObject* rhs) {
  py::object sense = pmr_constant(sense_name);
  return make_temp_constr(lhs, sense.ptr(), rhs);
}

PyObject* richcompare(PyObject* self, PyObject* other, int op) {
  return guarded_operands(self, other, [&]() -> py::object {
    switch (op) {
      case Py_EQ:
        if (other == Py_None) return borrowed(Py_False);
        return temp_constr(self, RV_STR("EQUAL"), other);
      case Py_LE:
        return temp_constr(self, RV_STR("LESS_EQUAL"), other);
      case Py_GE:
        return temp_constr(self, RV_STR("GREATER_EQUAL"), other);
      case Py_NE:
        raise_usage_error("Inequality constraints not supported");
      default:
        PyErr_SetNone(PyExc_NotImplementedError);
        throw PythonError{};
    }
  });
}

namespace methods {

namespace {

PyObject* nb_add(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return sum(a, b); });
}
PyObject* nb_subtract(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return difference(a, b); });
}
PyObject* nb_multiply(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return product(a, b); });
}
PyObject* nb_true_divide(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] {
    double d;
    if (!try_double(b, &d)) raise_invalid_argument("Divisor must be a constant");
    if (d == 0.0) raise(PyExc_ZeroDivisionError, "float division");
    VarTest is_var;
    if (py::object result = fast::scaled(a, 1.0 / d, is_var)) return result;
    return product(a, new_float(1.0 / d).ptr());
  });
}
PyObject* nb_negative(PyObject* a) {
  return guarded([&] { return product(a, minus_one()); });
}
PyObject* nb_power(PyObject* a, PyObject* b, PyObject* modulus) {
  return guarded_operands(a, b, [&] {
    if (equals_two(b) && modulus == Py_None) return product(a, a);
    return not_implemented_value();
  });
}
PyObject* nb_inplace_add(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return iadd(a, b); });
}
PyObject* nb_inplace_subtract(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return isub(a, b); });
}
PyObject* nb_inplace_multiply(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return imul(a, b); });
}

PyObject* radd_method(PyObject* self, PyObject* other) {
  return guarded_operands(self, other, [&] { return sum(self, other); });
}
PyObject* rmul_method(PyObject* self, PyObject* other) {
  return guarded_operands(self, other, [&] { return product(self, other); });
}
PyObject* rsub_method(PyObject* self, PyObject* other) {
  return guarded_operands(self, other, [&] {
    VarTest is_var;
    if (!accepted(other, is_var) || !accepted(self, is_var)) return not_implemented_value();
    py::object neg = negated(self, is_var);
    return plus(other, neg.ptr());
  });
}

}  // namespace

// Kept beside the slots: the type dictionary would otherwise hold the
// slot wrappers under these names.
const PyMethodDef kRadd = {"__radd__", radd_method, METH_O | METH_COEXIST, nullptr};
const PyMethodDef kRsub = {"__rsub__", rsub_method, METH_O | METH_COEXIST, nullptr};
const PyMethodDef kRmul = {"__rmul__", rmul_method, METH_O | METH_COEXIST, nullptr};

PyNumberMethods* number_methods() {
  static PyNumberMethods nb = [] {
    PyNumberMethods m{};
    m.nb_add = nb_add;
    m.nb_subtract = nb_subtract;
    m.nb_multiply = nb_multiply;
    m.nb_true_divide = nb_true_divide;
    m.nb_negative = nb_negative;
    m.nb_power = nb_power;
    m.nb_inplace_add = nb_inplace_add;
    m.nb_inplace_subtract = nb_inplace_subtract;
    m.nb_inplace_multiply = nb_inplace_multiply;
    return m;
  }();
  return &nb;
}

}  // namespace methods
}  // namespace lin
}  // namespace rv
