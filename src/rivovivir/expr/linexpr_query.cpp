// LinExpr queries (size, constant, terms by index, value in the current
// solution) and normalisation. Each reads the flat expression.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_methods.h"
#include "expr/linexpr_native.h"
#include "expr/var_identity.h"

#include <unordered_map>

namespace rv {
namespace lin {

// Answers questions about a LinExpr (term count, constant, one coefficient or variable, value in
// the current solution) and merges repeated variables. `size`, `constant`, `normalize` and `value`
// handle an exact LinExpr directly and send any other object through its Python method, so a
// subclass's override takes part. The work flattens first, because an unflattened expression holds
// only part of its terms and constant in its own fields. Counting leaves the terms in whichever
// form they have, while merging, indexing and evaluating work on the coefficient and variable
// lists. Those lists are paired by index and can change while user code runs, hence the repeated
// bound checks.
Py_ssize_t size(PyObject* self) {
  if (!is_exact_linexpr(self)) {
    py::object n = call_method(self, RV_STR("size"));
    // A result of -1 is both a possible value and the error mark, so the error state is consulted
    // as well. A number too large for Py_ssize_t raises OverflowError instead of being clamped.
    Py_ssize_t value = PyNumber_AsSsize_t(n.ptr(), PyExc_OverflowError);
    if (value == -1 && PyErr_Occurred()) throw PythonError{};
    return value;
  }
  own::flatten(self);
  // Reads the native count or the list length, so asking for the size does not build lists.
  return native::own_count(as_linexpr(self));
}

double constant(PyObject* self) {
  if (!is_exact_linexpr(self)) return to_double(call_method(self, RV_STR("getConstant")).ptr());
  own::flatten(self);
  return as_linexpr(self)->constant;
}

void normalize(PyObject* self) {
  if (is_exact_linexpr(self)) return own::normalize(self);
  call_method(self, RV_STR("_normalize"));
}

// Terms merged by variable, first occurrence first; zero sums dropped.
void own::normalize(PyObject* self) {
  flatten(self);
  LinExprObject* e = as_linexpr(self);
  // Both lists are held until the end, so user code that gives the expression other lists cannot
  // free these during the merge.
  py::object vars = borrowed(field_list(vars_field(e)));
  py::object coeffs = borrowed(field_list(coeffs_field(e)));
  Py_ssize_t n = PyList_GET_SIZE(vars.ptr());
  // Variables set the length: too few coefficients is an error, while surplus coefficients are
  // ignored and dropped.
  if (PyList_GET_SIZE(coeffs.ptr()) < n) raise(PyExc_IndexError, "list index out of range");

  // The coefficients are copied before the first key is computed, so later changes to the
  // coefficient list do not reach the sums.
  std::vector<py::object> sums;
  sums.reserve(n);
  for (Py_ssize_t i = 0; i < n; ++i) sums.push_back(borrowed(PyList_GET_ITEM(coeffs.ptr(), i)));
  VarKeys keys;
  // Maps each variable key to the index of its first occurrence, where its sum gathers. Variables
  // [x, y, x] with coefficients [2, 3, 4] give sums [6, 3, 0], and so the terms 6 x and 3 y.
  std::unordered_map<VarKey, Py_ssize_t, VarKeyHash> first;
  py::object zero = checked(PyLong_FromLong(0));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // The lists may change under reads of user attributes; bounds re-checked.
    if (i >= PyList_GET_SIZE(vars.ptr())) raise(PyExc_IndexError, "list index out of range");
    py::object var = borrowed(PyList_GET_ITEM(vars.ptr(), i));
    // For a key already present `emplace` changes nothing, so `it->second` remains the first
    // index.
    auto [it, inserted] = first.emplace(keys.key(var.ptr()), i);
    if (inserted) continue;
    sums[it->second] = num_add(sums[it->second].ptr(), sums[i].ptr());
    // Zeroing the merged duplicate lets the second pass drop it by the same test that drops sums
    // which cancel, such as 2 x and -2 x.
    sums[i] = zero;
  }

  py::object new_vars = checked(PyList_New(0)), new_coeffs = checked(PyList_New(0));
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (!differs_from_zero(sums[i].ptr())) continue;
    if (i >= PyList_GET_SIZE(vars.ptr())) raise(PyExc_IndexError, "list index out of range");
    if (PyList_Append(new_vars.ptr(), PyList_GET_ITEM(vars.ptr(), i)) < 0 ||
        PyList_Append(new_coeffs.ptr(), sums[i].ptr()) < 0)
      throw PythonError{};
  }
  // Both new lists are complete before either field is set, so an error raised above leaves the
  // flattened terms unmerged but paired.
  set_field(vars_field(e), std::move(new_vars));
  set_field(coeffs_field(e), std::move(new_coeffs));
}

namespace {

// The list item at `index` of the flat expression, with list indexing.
PyObject* flat_item(PyObject* self, PyObject* index, bool coefficient) {
  return guarded([&] {
    flatten(self);
    LinExprObject* e = as_linexpr(self);
    // Indexing follows Python lists: -1 gives the last item, a slice gives a list, and an index
    // out of range raises IndexError.
    return checked(PyObject_GetItem(field_list(coefficient ? coeffs_field(e) : vars_field(e)), index));
  });
}

// The variable's value in the current solution: its attribute `x`.
py::object value_of(PyObject* var) { return checked(PyObject_GetAttr(var, RV_STR("x"))); }

}  // namespace

py::object value(PyObject* self) {
  if (!is_exact_linexpr(self)) return call_method(self, RV_STR("getValue"));
  return own::value(self);
}

// Sum of the constant and every coefficient times its variable's value.
py::object own::value(PyObject* self) {
  flatten(self);
  LinExprObject* e = as_linexpr(self);
  // Starting from the constant makes it the value of an expression without terms. For 2 x + 3 y +
  // 1 with x = 4 and y = 5 the total goes 1, 9, 24.
  py::object total = new_float(e->constant);
  py::object coeffs = borrowed(field_list(coeffs_field(e)));
  py::object vars = borrowed(field_list(vars_field(e)));
  // The length is read again on each pass because fetching a variable's value may run Python code
  // that changes the list.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(coeffs.ptr()); ++i) {
    py::object c = borrowed(PyList_GET_ITEM(coeffs.ptr(), i));
    if (i >= PyList_GET_SIZE(vars.ptr())) raise(PyExc_IndexError, "list index out of range");
    py::object x = value_of(PyList_GET_ITEM(vars.ptr(), i));
    total = num_add(total.ptr(), num_mul(c.ptr(), x.ptr()).ptr());
  }
  return total;
}

namespace methods {

namespace {

const char kDocSize[] =
    "\n"
    "    ROUTINE:\n"
    "      size()\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the number of terms in a linear expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Number of terms in the expression (repeated variables counted).\n"
    "\n"
    "    EXAMPLE:\n"
    "      numterms = expr.size()\n"
    "    ";

const char kDocGetConstant[] =
    "\n"
    "    ROUTINE:\n"
    "      getConstant()\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the constant terms from a linear expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Constant from expression.\n"
    "\n"
    "    EXAMPLE:\n"
    "      constant = expr.getConstant()\n"
    "    ";

const char kDocGetCoeff[] =
    "\n"
    "    ROUTINE:\n"
    "      getCoeff(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the coefficient for the term at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index for coefficient of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Coefficient for the term at index 'i' in the expression.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr = 2 * x + 3 * y\n"
    "      print(expr.getCoeff(0))\n"
    "    ";

const char kDocGetVar[] =
    "\n"
    "    ROUTINE:\n"
    "      getVar(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the variable for the term at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index for variable of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Variable for the term at index 'i' in the expression.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr = 2 * x + 3 * y\n"
    "      print(expr.getVar(0).VarName)\n"
    "    ";


// Counts here instead of calling `size`: for a subclass that function looks up the method `size`,
// which would lead back here without end.
PyObject* size_method(PyObject* self, PyObject*) {
  return guarded([&] {
    flatten(self);
    return checked(PyLong_FromSsize_t(native::own_count(as_linexpr(self))));
  });
}

// Reads the field itself for the same reason: `constant` would call `getConstant` again on a
// subclass.
PyObject* get_constant(PyObject* self, PyObject*) {
  return guarded([&] {
    flatten(self);
    return new_float(as_linexpr(self)->constant);
  });
}

PyObject* get_coeff(PyObject* self, PyObject* i) { return flat_item(self, i, true); }
PyObject* get_var(PyObject* self, PyObject* i) { return flat_item(self, i, false); }


}  // namespace

// The table binds the `own::` forms of `_normalize` and `getValue`, since the dispatching forms
// would call these same methods again on a subclass.
const PyMethodDef kNormalize = {"_normalize", none_method<own::normalize>, METH_NOARGS, nullptr};
const PyMethodDef kSize = {"size", size_method, METH_NOARGS, kDocSize};
const PyMethodDef kGetConstant = {"getConstant", get_constant, METH_NOARGS, kDocGetConstant};
const PyMethodDef kGetCoeff = {"getCoeff", get_coeff, METH_O, kDocGetCoeff};
const PyMethodDef kGetVar = {"getVar", get_var, METH_O, kDocGetVar};
const PyMethodDef kGetValue = {"getValue", object_method<own::value>, METH_NOARGS, kDocGetValue};

}  // namespace methods
}  // namespace lin
}  // namespace rv
