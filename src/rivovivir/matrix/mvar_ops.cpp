// MVar in arithmetic: the operators turn the MVar into the expression of
// its variables and let the matrix expressions do the work, except for the
// products that an MVar builds better itself.
#include "matrix/mvar_support.h"

#include "expr/expr_support.h"
#include "matrix/block_merge.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

namespace rv {
namespace {

py::object product(PyObject* a, PyObject* b) { return checked(PyNumber_Multiply(a, b)); }

// Looks the class up by name at the time of the call and passes the two operands on in the order
// given; the closing nullptr ends the argument list.
py::object class_call(const char* class_name, PyObject* method, PyObject* arg1, PyObject* arg2) {
  py::object cls = global(class_name);
  return checked(PyObject_CallMethodObjArgs(cls.ptr(), method, arg1, arg2, nullptr));
}

bool allows_compact(PyObject* shape) {
  py::object cls = global("MLinExpr");
  py::object answer = checked(PyObject_CallMethodOneArg(cls.ptr(), RV_STR("_allows_compact"), shape));
  // PyObject_IsTrue gives -1 when the truth test itself raises, so check must see the value before
  // it is compared with 1; otherwise a failure would read as "not allowed".
  int r = PyObject_IsTrue(answer.ptr());
  check(r);
  return r == 1;
}

// self * other, or other * self when `reflected`.
py::object elementwise_product(PyObject* self, PyObject* other, bool reflected) {
  // Puts the operands back in the order written. For A * x, Python calls x.__rmul__(A), so self is
  // x and other is A, while left becomes A and right x.
  PyObject* left = reflected ? other : self;
  PyObject* right = reflected ? self : other;
  if (is_mvar(other))
    return class_call("MQuadExpr", RV_STR("_from_mvar_times_mvar"), left, right);
  if (is_ndarray(other)) {
    py::object left_shape = checked(PyObject_GetAttr(left, RV_STR("shape")));
    py::object right_shape = checked(PyObject_GetAttr(right, RV_STR("shape")));
    PyObject* shapes[] = {left_shape.ptr(), right_shape.ptr()};
    // The choice below depends on the shape of the result, not on that of self: an MVar of shape
    // (3, 1) times an array of shape (4,) is judged by (3, 4).
    py::object result_shape = broadcast_shapes(shapes, 2);
    if (allows_compact(result_shape.ptr())) {
      py::object expr = mvar_expression(self);
      return reflected ? product(other, expr.ptr()) : product(expr.ptr(), other);
    }
    // One LinExpr per cell, from the Var operators, wrapped as they are.
    py::object cells = mvar_cells(self);
    // Here numpy multiplies the cell array itself, so it does the broadcasting and calls the
    // operator of each Var.
    py::object arr = reflected ? product(other, cells.ptr()) : product(cells.ptr(), other);
    py::object cls = global("MLinExpr");
    return checked(PyObject_CallOneArg(cls.ptr(), arr.ptr()));
  }
  py::object expr = mvar_expression(self);
  // A scalar gives the same product on either side, so `reflected` is not consulted.
  // PyNumber_InPlaceMultiply may hand back another object than expr, which is why its result is
  // returned.
  if (is_matrix_scalar(other)) return checked(PyNumber_InPlaceMultiply(expr.ptr(), other));
  return reflected ? product(other, expr.ptr()) : product(expr.ptr(), other);
}

RV_MEMBER(mvar_dunder_mul, "MVar.__mul__", "(self, other)", nullptr) {
  return elementwise_product(a.raw(0), a.raw(1), false);
}

RV_MEMBER(mvar_dunder_rmul, "MVar.__rmul__", "(self, other)", nullptr) {
  return elementwise_product(a.raw(0), a.raw(1), true);
}

// Only squares are supported, built as the elementwise product of self with itself. The exponent
// is compared as a double, so 2, 2.0 and an array holding the single value 2 are all accepted,
// while 3 raises a PelmoraException.
RV_MEMBER(mvar_dunder_pow, "MVar.__pow__", "(self, other)", nullptr) {
  py::object exponent = py::reinterpret_borrow<py::object>(a.raw(1));
  // item() turns a one-element array into a plain scalar; numpy raises a ValueError for an array
  // of more elements.
  if (is_ndarray(exponent.ptr())) exponent = call_method(exponent.ptr(), RV_STR("item"));
  PyObject* f = PyNumber_Float(exponent.ptr());
  if (!f) {
    // The pending error has to go before NotImplemented is returned: Python does not accept a
    // result together with an exception set.
    PyErr_Clear();
    return not_implemented_value();
  }
  double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  if (d != 2.0) throw PelmoraException(0, "MVar can only be raised to a power of two");
  return elementwise_product(a.raw(0), a.raw(0), false);
}

[[noreturn]] void refuse_scalar_matmul() {
  raise(PyExc_ValueError, "Input operand does not have enough dimensions");
}

// An array or sparse matrix goes straight to MLinExpr, with x as the left factor; for two MVars
// only self becomes an expression, whose own @ then takes the other. Scalars raise a ValueError,
// and anything else gets NotImplemented so that Python can try the other operand.
RV_MEMBER(mvar_dunder_matmul, "MVar.__matmul__", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  if (is_ndarray(other) || is_sparse(other)) {
    py::object cls = global("MLinExpr");
    return cls.attr("_from_matmul_left")(py::arg("x") = py::handle(self),
                                          py::arg("A") = py::handle(other));
  }
  if (is_mvar(other)) {
    py::object expr = mvar_expression(self);
    return checked(PyNumber_MatrixMultiply(expr.ptr(), other));
  }
  if (is_matrix_scalar(other)) refuse_scalar_matmul();
  return not_implemented_value();
}

// The mirror of __matmul__ for A @ x. It needs no MVar case, because with an MVar on the left that
// operand's __matmul__ does the work.
RV_MEMBER(mvar_dunder_rmatmul, "MVar.__rmatmul__", "(self, other)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* other = a.raw(1);
  if (is_ndarray(other) || is_sparse(other)) {
    py::object cls = global("MLinExpr");
    return cls.attr("_from_matmul_right")(py::arg("A") = py::handle(other),
                                           py::arg("x") = py::handle(self));
  }
  if (is_matrix_scalar(other)) refuse_scalar_matmul();
  return not_implemented_value();
}

// The delegated operators: the expression of self, with the operands in the
// order written.
template <PyObject* (*Op)(PyObject*, PyObject*)>
py::object delegated(Args a, bool reflected) {
  py::object expr = mvar_expression(a.raw(0));
  // Op is applied to the expression, not to self, as applying it to the MVar would lead back into
  // this operator. For A - x, `reflected` is true and the call is Op(A, expr).
  return checked(reflected ? Op(a.raw(1), expr.ptr()) : Op(expr.ptr(), a.raw(1)));
}

RV_MEMBER(mvar_dunder_add, "MVar.__add__", "(self, other)", nullptr) {
  // A null result means that fused_sum did not build the sum, and the general path takes over. The
  // last argument is false for a sum and true for the difference in __sub__.
  if (py::object sum = fused_sum(a.raw(0), a.raw(1), false)) return sum;
  return delegated<PyNumber_Add>(a, false);
}

RV_MEMBER(mvar_dunder_radd, "MVar.__radd__", "(self, other)", nullptr) {
  return delegated<PyNumber_Add>(a, true);
}

RV_MEMBER(mvar_dunder_sub, "MVar.__sub__", "(self, other)", nullptr) {
  if (py::object difference = fused_sum(a.raw(0), a.raw(1), true)) return difference;
  return delegated<PyNumber_Subtract>(a, false);
}

RV_MEMBER(mvar_dunder_rsub, "MVar.__rsub__", "(self, other)", nullptr) {
  return delegated<PyNumber_Subtract>(a, true);
}

RV_MEMBER(mvar_dunder_truediv, "MVar.__truediv__", "(self, other)", nullptr) {
  return delegated<PyNumber_TrueDivide>(a, false);
}

// Negation is the product with the Python integer -1, so it follows the same path as x * -1.
RV_MEMBER(mvar_dunder_neg, "MVar.__neg__", "(self)", nullptr) {
  py::object minus_one = checked(PyLong_FromLong(-1));
  return elementwise_product(a.raw(0), minus_one.ptr(), false);
}

}  // namespace
}  // namespace rv
