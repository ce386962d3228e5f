// QuadExpr text form: the linear part's readable form, then the quadratic
// terms in square brackets.
#include "expr/expr_support.h"
#include "expr/expr_text.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "expr/quadexpr_methods.h"

namespace rv {
namespace quad {

namespace {

// The formats put nothing between the coefficient text and the first name, so any separator has to
// be part of what coefficient_text returns.
py::object quadratic_term_text(PyObject* coeff, PyObject* var1, PyObject* var2) {
  py::object ctext = coefficient_text(coeff);
  py::object name1 = variable_text(var1);
  py::object name2 = variable_text(var2);
  // The answer comes from a Python call and may be any object, so its truth test can itself fail;
  // -1 then means an error is already pending.
  py::object same = call_method(var1, RV_STR("sameAs"), var2);
  int square = PyObject_IsTrue(same.ptr());
  if (square < 0) throw PythonError{};
  if (square) return checked(PyUnicode_FromFormat("%U%U ^ 2", ctext.ptr(), name1.ptr()));
  return checked(PyUnicode_FromFormat("%U%U * %U", ctext.ptr(), name1.ptr(), name2.ptr()));
}

// Only the exact type takes the native route. A subclass is asked by method name, so str and repr
// both honour its own _asprettystring.
py::object pretty(PyObject* self) {
  if (is_exact_quadexpr(self)) return own::pretty(self);
  return call_method(self, RV_STR("_asprettystring"));
}

}  // namespace

py::object own::pretty(PyObject* self) {
  // This runs before any field is read, so the lists fetched below are the ones it leaves behind.
  flatten(self);
  QuadExprObject* e = as_quadexpr(self);
  py::object linear = borrowed(e->linexpr ? e->linexpr : Py_None);
  py::object text = lin::pretty(linear.ptr());
  py::object coeffs = borrowed(field_list(e->coeffs));
  // Without quadratic terms the linear text stands alone, with no empty brackets after it.
  if (PyList_GET_SIZE(coeffs.ptr()) == 0) return text;
  py::object vars1 = borrowed(field_list(e->vars1));
  py::object vars2 = borrowed(field_list(e->vars2));
  py::object pieces = checked(PyList_New(0));
  append_text(pieces.ptr(), text.ptr());
  append_text(pieces.ptr(), RV_STR(" + [ "));
  // Sizes are read again on each turn, because naming and comparing variables can run Python code
  // that changes the lists. Two terms a and b give "<linear> + [ a + b ]".
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(coeffs.ptr()); ++i) {
    if (i > 0) append_text(pieces.ptr(), RV_STR(" + "));
    // PyList_GET_ITEM checks no bounds, so a variable list shorter than the coefficients must be
    // caught here.
    if (i >= PyList_GET_SIZE(vars1.ptr()) || i >= PyList_GET_SIZE(vars2.ptr()))
      raise(PyExc_IndexError, "list index out of range");
    py::object c = borrowed(PyList_GET_ITEM(coeffs.ptr(), i));
    py::object v1 = borrowed(PyList_GET_ITEM(vars1.ptr(), i));
    py::object v2 = borrowed(PyList_GET_ITEM(vars2.ptr(), i));
    append_text(pieces.ptr(), quadratic_term_text(c.ptr(), v1.ptr(), v2.ptr()).ptr());
  }
  append_text(pieces.ptr(), RV_STR(" ]"));
  return join_texts(pieces.ptr());
}

namespace methods {

PyObject* str(PyObject* self) {
  return guarded([&] { return pretty(self); });
}

PyObject* repr(PyObject* self) {
  return guarded([&] { return wrapped_form("<pelmora.QuadExpr: %U>", pretty(self).ptr()); });
}

namespace {
PyObject* pretty_method(PyObject* self, PyObject*) {
  return guarded([&] { return own::pretty(self); });
}
}  // namespace

const PyMethodDef kAsPrettyString = {"_asprettystring", pretty_method, METH_NOARGS, nullptr};

}  // namespace methods
}  // namespace quad
}  // namespace rv
