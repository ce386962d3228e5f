/*
 * Turns the variables and coefficients of expressions into the parallel index and value arrays
 * that the Pelmora C calls take. RowVariables resolves each variable against one model, and the
 * append functions push one entry per term onto each array, so equal offsets belong together.
 * Appending neither merges nor clears, so several expressions can go into one LinearTerms.
 * Cleaning comes after the last append and before the count is passed on, since it may shorten the
 * arrays.
 */
#include "model/building/row_terms.h"

#include "expr/expr_support.h"
#include "expr/expr_types.h"
#include "expr/linexpr_native.h"
#include "model/building/build_support.h"

#include <climits>
#include <pelmora_c.h>

namespace rv {

RowVariables::RowVariables(PyObject* model)
    : cmodel_(get_field(model, ModelField::cmodel)), var_class_(handle_class(ElementKind::Var)) {}

// The owner is compared by pointer alone, so a handle whose owner is equal but not identical also
// gives -1 and is left to position().
int RowVariables::slot_position(PyObject* var) const {
  PyObject* direct_owner;
  long s;
  if (direct_fields(var, ElementKind::Var, &direct_owner, &s) && direct_owner == cmodel_.ptr()) {
    long decoded = decode_index(s);
    if (decoded >= 0 && decoded <= INT_MAX) return static_cast<int>(decoded);
  }
  return -1;
}

int RowVariables::position(PyObject* var) const {
  int direct = slot_position(var);
  if (direct >= 0) return direct;
  long index;
  py::object owner;
  // Exact type only: a subclass of Var goes to the other branch, where its own __cindex__ and
  // _cmodel are honoured.
  if (reinterpret_cast<PyObject*>(Py_TYPE(var)) == var_class_) {
    index = decode_index(read_position(var, ElementKind::Var));
    owner = own_cmodel(var);
  } else {
    py::object i = call_method(var, RV_STR("__cindex__"));
    index = PyLong_AsLong(i.ptr());
    // -1 is both the error value and a possible result, so only a pending exception counts as
    // failure; a real -1 is refused by the range test below.
    if (index == -1 && PyErr_Occurred()) throw PythonError{};
    owner = checked(PyObject_GetAttr(var, RV_STR("_cmodel")));
  }
  if (owner.ptr() != cmodel_.ptr()) {
    int same = PyObject_RichCompareBool(owner.ptr(), cmodel_.ptr(), Py_EQ);
    // Must precede the test of same: a failed comparison gives -1, which would otherwise pass as
    // equal.
    check(same);
    if (!same) raise_not_in_model("Variable not in model");
  }
  if (index < 0 || index > INT_MAX) raise_not_in_model("Variable not in model");
  return static_cast<int>(index);
}

void append_linear(LinearTerms& terms, PyObject* linexpr, double sign, const RowVariables& vars) {
  lin::OwnTerms own(linexpr);
  Py_ssize_t n = own.size();
  terms.ind.reserve(terms.ind.size() + n);
  terms.val.reserve(terms.val.size() + n);
  if (own.native()) {
    // Written terms never change, and the reader holds their block.
    for (Py_ssize_t i = 0; i < n; ++i) {
      const Term& t = own.term(i);
      terms.ind.push_back(vars.position(t.var));
      terms.val.push_back(sign * t.coeff);
    }
    return;
  }
  PyObject* coeffs = own.coeff_list();
  PyObject* list = own.var_list();
  for (Py_ssize_t i = 0; i < n; ++i) {
    // Both sizes are read again on each pass, because position() and coefficient() may run Python
    // code that shortens the lists after n was taken.
    if (i >= PyList_GET_SIZE(list) || i >= PyList_GET_SIZE(coeffs))
      raise(PyExc_IndexError, "list index out of range");
    // Held: reading a subclass's position may run user code.
    py::object var = borrowed(PyList_GET_ITEM(list, i));
    // Held as well, since position() runs before this coefficient is converted.
    py::object c = borrowed(PyList_GET_ITEM(coeffs, i));
    terms.ind.push_back(vars.position(var.ptr()));
    terms.val.push_back(sign * coefficient(c.ptr()));
  }
}

void append_var(LinearTerms& terms, PyObject* var, double coeff, const RowVariables& vars) {
  terms.ind.push_back(vars.position(var));
  terms.val.push_back(coeff);
}

void append_quadratic(QuadraticTerms& terms, PyObject* quadexpr, const RowVariables& vars) {
  QuadExprObject* e = as_quadexpr(quadexpr);
  // The three lists are held through the loop, so Python code run by position() can replace the
  // expression's fields without freeing them.
  py::object coeffs = borrowed(field_list(e->coeffs));
  py::object vars1 = borrowed(field_list(e->vars1));
  py::object vars2 = borrowed(field_list(e->vars2));
  Py_ssize_t n = PyList_GET_SIZE(coeffs.ptr());
  terms.row.reserve(n);
  terms.col.reserve(n);
  terms.val.reserve(n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (i >= PyList_GET_SIZE(vars1.ptr()) || i >= PyList_GET_SIZE(vars2.ptr()))
      raise(PyExc_IndexError, "list index out of range");
    py::object v1 = borrowed(PyList_GET_ITEM(vars1.ptr(), i));
    py::object v2 = borrowed(PyList_GET_ITEM(vars2.ptr(), i));
    py::object c = borrowed(PyList_GET_ITEM(coeffs.ptr(), i));
    terms.row.push_back(vars.position(v1.ptr()));
    terms.col.push_back(vars.position(v2.ptr()));
    terms.val.push_back(coefficient(c.ptr()));
  }
}

void clean(LinearTerms& terms) {
  int n = terms.count();
  PMRclean2(&n, terms.ind.data(), terms.val.data());
  // The library writes the new count to n: with 5 pairs and n back as 3, the last two entries are
  // cut. An unchanged or out-of-range n leaves the vectors alone.
  if (n >= 0 && n < terms.count()) {
    terms.ind.resize(n);
    terms.val.resize(n);
  }
}

void clean(QuadraticTerms& terms) {
  int n = terms.count();
  PMRclean3(&n, terms.row.data(), terms.col.data(), terms.val.data());
  // All three vectors are cut together, since count() looks at val alone.
  if (n >= 0 && n < terms.count()) {
    terms.row.resize(n);
    terms.col.resize(n);
    terms.val.resize(n);
  }
}

}  // namespace rv
