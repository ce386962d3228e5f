// QuadExpr operators: every mixed arithmetic between a QuadExpr and a Var,
// LinExpr or number ends here, whichever operand stands on the left.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_native.h"
#include "expr/quadexpr_api.h"
#include "expr/quadexpr_methods.h"

namespace rv {
namespace quad {

namespace {

// A sum whose head holds this many own quadratic or linear terms becomes
// the tail of a new head.
constexpr Py_ssize_t kHeadLimit = 200;

// Callers get a borrowed reference and must not release it.
PyObject* minus_one() {
  static PyObject* value = PyLong_FromLong(-1);  // kept for the life of the process
  return value;
}

// A false answer makes the operators return NotImplemented, which lets Python try the other
// operand's method. The exact-type tests come first because they are mere pointer comparisons.
bool accepted(PyObject* o, const VarTest& is_var) {
  return is_exact_quadexpr(o) || is_exact_linexpr(o) || is_var(o) || is_linexpr(o) ||
         is_quadexpr(o) || is_scalar(o);
}

// -1 * b, straight to the routine the interpreter would pick for the
// common exact types.
py::object negated(PyObject* b, const VarTest& is_var) {
  if (is_exact_quadexpr(b)) return product(minus_one(), b);
  if (is_exact_linexpr(b)) return lin::product(minus_one(), b);
  if (reinterpret_cast<PyObject*>(Py_TYPE(b)) == is_var.cls()) return lin::term(-1.0, b);
  // Subclasses and the remaining types go through the interpreter, so an overridden multiplication
  // takes effect.
  return checked(PyNumber_Multiply(minus_one(), b));
}

// Counts the head alone, so the cost does not depend on the length of the chain.
bool head_is_full(PyObject* q) {
  QuadExprObject* e = as_quadexpr(q);
  if (PyList_GET_SIZE(field_list(e->coeffs)) >= kHeadLimit) return true;
  return lin::native::own_count(as_linexpr(e->linexpr)) >= kHeadLimit;
}

}  // namespace

// Works on a copy of a, so neither operand changes. Copying shares the tail, which bounds the work
// of a repeated s = s + x by the size of the head.
py::object sum(PyObject* a, PyObject* b) {
  VarTest is_var;
  if (!accepted(b, is_var) || !accepted(a, is_var)) return not_implemented_value();
  py::object result = make(a);
  own::add(result.ptr(), b, nullptr);
  if (!head_is_full(result.ptr())) return result;
  // At 200 terms the finished sum moves behind a new, empty head, and the next sum copies that
  // head alone. The sum itself is not returned, so no caller can edit a node that later copies
  // will share.
  py::object head = make(nullptr);
  set_field(as_quadexpr(head.ptr())->cont, std::move(result));
  return head;
}

py::object difference(PyObject* a, PyObject* b) {
  VarTest is_var;
  if (!accepted(b, is_var) || !accepted(a, is_var)) return not_implemented_value();
  py::object neg = negated(b, is_var);
  // Computes a + (-1 * b) through the interpreter, so an addition overridden by either operand is
  // used.
  return checked(PyNumber_Add(a, neg.ptr()));
}

py::object product(PyObject* a, PyObject* b) {
  VarTest is_var;
  if (!accepted(b, is_var) || !accepted(a, is_var)) return not_implemented_value();
  bool left_number = is_scalar(a);
  // The number has to be the factor: for 3 * q the copy is made of q and multiplied by 3. Without
  // a number the left operand is copied.
  py::object result = make(left_number ? b : a);
  own::mul(result.ptr(), left_number ? a : b);
  return result;
}

// Returns self, so += keeps the object. Terms are appended in place with nothing copied, so the
// head limit is not applied.
py::object iadd(PyObject* self, PyObject* b) {
  VarTest is_var;
  if (!accepted(b, is_var)) return not_implemented_value();
  add(self, b);
  return borrowed(self);
}

namespace methods {

namespace {

// The interpreter passes the operands in source order, so a may be a number and b the QuadExpr.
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
    // The divisor must convert to a nonzero number, which also rules out dividing by an
    // expression. q / 4 is then computed as q * 0.25.
    if (!try_double(b, &d) || d == 0.0) raise_invalid_argument("Divisor must be a constant");
    return product(a, new_float(1.0 / d).ptr());
  });
}
PyObject* nb_negative(PyObject* a) {
  return guarded([&] { return product(a, minus_one()); });
}
PyObject* nb_inplace_add(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] { return iadd(a, b); });
}
PyObject* nb_inplace_subtract(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] {
    VarTest is_var;
    if (!accepted(b, is_var)) return not_implemented_value();
    // Subtracts by adding with mult -1.0, which needs no negated copy of b and still reaches a
    // subclass's add().
    add(a, b, minus_one_float());
    return borrowed(a);
  });
}
PyObject* nb_inplace_multiply(PyObject* a, PyObject* b) {
  return guarded_operands(a, b, [&] {
    VarTest is_var;
    if (!accepted(b, is_var)) return not_implemented_value();
    mul(a, b);
    return borrowed(a);
  });
}

PyObject* radd_method(PyObject* self, PyObject* other) {
  // Self goes first, so its terms precede those of the left operand in the result.
  return guarded_operands(self, other, [&] { return sum(self, other); });
}
PyObject* rmul_method(PyObject* self, PyObject* other) {
  return guarded_operands(self, other, [&] { return product(self, other); });
}
PyObject* rsub_method(PyObject* self, PyObject* other) {
  return guarded_operands(self, other, [&] {
    VarTest is_var;
    if (!accepted(other, is_var) || !accepted(self, is_var)) return not_implemented_value();
    // other - self becomes other + (-1 * self); swapping the operands as in __radd__ would give
    // the wrong sign.
    py::object neg = negated(self, is_var);
    return checked(PyNumber_Add(other, neg.ptr()));
  });
}

}  // namespace

// Kept beside the slots: the type dictionary would otherwise hold the
// slot wrappers under these names.
const PyMethodDef kRadd = {"__radd__", radd_method, METH_O | METH_COEXIST, nullptr};
const PyMethodDef kRsub = {"__rsub__", rsub_method, METH_O | METH_COEXIST, nullptr};
const PyMethodDef kRmul = {"__rmul__", rmul_method, METH_O | METH_COEXIST, nullptr};

PyNumberMethods* number_methods() {
  // Static because the type keeps using the table after this returns. The slots not set here stay
  // null, so those operators are not supported.
  static PyNumberMethods nb = [] {
    PyNumberMethods m{};
    m.nb_add = nb_add;
    m.nb_subtract = nb_subtract;
    m.nb_multiply = nb_multiply;
    m.nb_true_divide = nb_true_divide;
    m.nb_negative = nb_negative;
    m.nb_inplace_add = nb_inplace_add;
    m.nb_inplace_subtract = nb_inplace_subtract;
    m.nb_inplace_multiply = nb_inplace_multiply;
    return m;
  }();
  return &nb;
}

}  // namespace methods
}  // namespace quad
}  // namespace rv
