// Shape, broadcast and scalar helpers of the matrix classes, and the
// reduction of an objective-like argument to one scalar expression.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_isscalar, "__isscalar", CallForm::One, "(value)", nullptr) {
  return py::bool_(is_matrix_scalar(a.raw(0)));
}

// Compares size() with 0 by Python equality. A zero size makes simple_expression hand back the
// linear part instead of the quadratic expression.
bool size_is_zero(PyObject* quadexpr) {
  py::object size = call_method(quadexpr, RV_STR("size"));
  int r = PyObject_RichCompareBool(size.ptr(), py::int_(0).ptr(), Py_EQ);
  check(r);
  return r == 1;
}

// The result of _normalize is dropped and the expression passed in is returned, so callers rely on
// its effect on that same object.
py::object normalized(py::object expr) {
  call_method(expr.ptr(), RV_STR("_normalize"));
  return expr;
}

// The tests run from plain numbers to quadratic expressions, and the first match decides. An
// argument that matches none ends in the PelmoraException at the bottom.
py::object simple_expression(PyObject* arg) {
  if (is_matrix_scalar(arg)) {
    // A one-element array enters through its element (float() of an array
    // with dimensions is deprecated).
    if (is_ndarray(arg)) return normalized(lin::make(call_method(arg, RV_STR("item")).ptr()));
    return normalized(lin::make(arg));
  }
  if (is_linexpr(arg) || ClassTest(RV_STR("Var"))(arg)) return normalized(lin::make(arg));
  if (ClassTest(RV_STR("MVar"))(arg) || ClassTest(RV_STR("MLinExpr"))(arg))
    return lin::make(call_method(arg, RV_STR("item")).ptr());
  if (ClassTest(RV_STR("MQuadExpr"))(arg)) {
    // item() reads either layout.
    py::object q = call_method(arg, RV_STR("item"));
    if (size_is_zero(q.ptr())) return normalized(call_method(q.ptr(), RV_STR("getLinExpr")));
    return normalized(std::move(q));
  }
  if (is_quadexpr(arg)) {
    if (size_is_zero(arg)) return normalized(lin::make(call_method(arg, RV_STR("getLinExpr")).ptr()));
    // _normalize is called on what the constructor returns, not on the caller's own argument.
    py::object copy = checked(PyObject_CallOneArg(reinterpret_cast<PyObject*>(&QuadExprType), arg));
    return normalized(std::move(copy));
  }
  throw PelmoraException(-1, "Unable to convert argument to an expression");
}

RV_FUNCTION(fn_simpleexpr, "__simpleexpr", CallForm::One, "(arg)", nullptr) {
  return simple_expression(a.raw(0));
}

RV_FUNCTION(fn_axis_to_axeslist, "_axis_to_axeslist", CallForm::Args, "(axis, ndim)", nullptr) {
  return axes_list(a.raw(0), a.raw(1));
}

RV_FUNCTION(fn_matmul_shape, "_matmul_shape", CallForm::Args,
            "(shape_left, shape_right, do_raise=False)", nullptr) {
  // Any Python truth value is accepted. A failing truth test gives -1, which check must catch
  // before the comparison with 1.
  int do_raise = PyObject_IsTrue(a.raw(2));
  check(do_raise);
  return matmul_shape(a.raw(0), a.raw(1), do_raise == 1);
}

// Slots: the *args tuple.
RV_FUNCTION(fn_broadcast_shapes, "_broadcast_shapes", CallForm::Star, "(*args)", nullptr) {
  // The shapes are passed as a pointer into the tuple's own item array, so the references are
  // borrowed and the tuple must outlive the call.
  PyObject* shapes = a.raw(0);
  return broadcast_shapes(&PyTuple_GET_ITEM(shapes, 0), PyTuple_GET_SIZE(shapes));
}

}  // namespace
}  // namespace rv
