#include "expr/linexpr_native.h"

#include "expr/expr_support.h"

namespace rv {
namespace lin {

namespace {

// A coefficient as a float object; 1.0 and -1.0 share the module's own.
PyObject* coefficient_object(double c) {
  if (c == 1.0) return Py_NewRef(unit_float());
  if (c == -1.0) return Py_NewRef(minus_one_float());
  PyObject* f = PyFloat_FromDouble(c);
  if (!f) throw PythonError{};
  return f;
}

}  // namespace

void make_lists(LinExprObject* e) {
  // Allocations may run the collector and so user code, which might give
  // the expression other terms meanwhile: the lists are committed only if
  // it still holds the terms they were made from.
  while (is_native(e)) {
    py::object hold = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(e->block));
    TermBlockObject* block = e->block;
    Py_ssize_t n = e->nterms;
    py::object coeffs = checked(PyList_New(n));
    py::object vars = checked(PyList_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyList_SET_ITEM(coeffs.ptr(), i, coefficient_object(block->terms[i].coeff));
      PyList_SET_ITEM(vars.ptr(), i, Py_NewRef(block->terms[i].var));
    }
    if (!is_native(e) || e->block != block || e->nterms != n) continue;
    e->coeff_list = coeffs.release().ptr();
    e->var_list = vars.release().ptr();
    e->nterms = 0;
    e->block = nullptr;
    Py_XDECREF(reinterpret_cast<PyObject*>(block));  // `hold` keeps it until here
  }
}

namespace native {

void set_terms(LinExprObject* e, TermBlockObject* block, Py_ssize_t n) {
  PyObject* old_c = e->coeff_list;
  PyObject* old_v = e->var_list;
  PyObject* old_b = reinterpret_cast<PyObject*>(e->block);
  Py_XINCREF(reinterpret_cast<PyObject*>(block));
  e->coeff_list = nullptr;
  e->var_list = nullptr;
  e->block = block;
  e->nterms = block ? n : 0;
  // Released last: their release may run code that reads the expression.
  Py_XDECREF(old_c);
  Py_XDECREF(old_v);
  Py_XDECREF(old_b);
}

py::object make(double constant, TermBlockObject* block, Py_ssize_t n) {
  LinExprObject* e = PyObject_GC_New(LinExprObject, &LinExprType);
  if (!e) throw PythonError{};
  e->constant = constant;
  e->coeff_list = nullptr;
  e->var_list = nullptr;
  e->cont = Py_NewRef(Py_None);
  e->block = block;
  Py_XINCREF(reinterpret_cast<PyObject*>(block));
  e->nterms = block ? n : 0;
  PyObject_GC_Track(e);
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(e));
}

Py_ssize_t own_count(LinExprObject* e) {
  if (is_native(e)) return e->nterms;
  return PyList_GET_SIZE(field_list(e->coeff_list));
}

}  // namespace native

OwnTerms::OwnTerms(PyObject* linexpr) {
  LinExprObject* e = as_linexpr(linexpr);
  native_ = is_native(e);
  if (native_) {
    block_ = e->block;
    n_ = e->nterms;
    holder_ = borrowed(block_ ? reinterpret_cast<PyObject*>(block_) : Py_None);
  } else {
    coeffs_ = borrowed(field_list(e->coeff_list));
    vars_ = borrowed(field_list(e->var_list));
  }
}

}  // namespace lin
}  // namespace rv
