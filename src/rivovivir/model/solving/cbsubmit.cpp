// Model: what a callback hands to the solve: a heuristic solution
// (cbSetSolution, cbUseSolution), a cut or a lazy constraint.
#include "expr/expr_support.h"
#include "expr/expr_types.h"
#include "expr/linexpr_api.h"
#include "model/building/build_support.h"
#include "model/solving/callback_state.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <climits>

namespace rv {
namespace {

const char* const kSolutionWheres = "where != PMR.Callback.MIP, PMR.Callback.MIPNODE, or PMR.Callback.MIPSOL";

// _setsol of the callback object, made of _n copies of PMR.UNDEFINED first.
py::object pending_solution(PyObject* cb) {
  // A list that exists already is reused, so several cbSetSolution calls add to one solution until
  // a submission sets `_setsol` back to None.
  py::object pending = checked(PyObject_GetAttr(cb, RV_STR("_setsol")));
  if (!pending.is_none()) return pending;
  py::object count = checked(PyObject_GetAttr(cb, RV_STR("_n")));
  Py_ssize_t n = PyNumber_AsSsize_t(count.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  py::object undefined = pmr_constant(RV_STR("UNDEFINED"));
  py::object list = checked(PyList_New(n > 0 ? n : 0));
  // PyList_SET_ITEM takes over a reference, so each slot needs one of its own to the shared
  // constant.
  for (Py_ssize_t i = 0; i < n; ++i) PyList_SET_ITEM(list.ptr(), i, Py_NewRef(undefined.ptr()));
  // The callback object and the caller share this list; entries written later need no second
  // store.
  check(PyObject_SetAttr(cb, RV_STR("_setsol"), list.ptr()));
  return list;
}

// The value first, then the variable's column.
void set_entry(PyObject* pending, const RowVariables& vars, PyObject* var, PyObject* value) {
  int column = vars.position(var);
  // The value is stored as given and becomes a double only on submission, so one that is not a
  // number is reported there. With `_n` 4 and a variable in column 2, the value 1.0 gives
  // [UNDEFINED, UNDEFINED, 1.0, UNDEFINED].
  check(PySequence_SetItem(pending, column, value));
}

// Accepts one variable with one value, a dict of variables with values under the same keys, or two
// parallel sequences. Entries are written one by one, so a failure part way leaves the earlier
// ones pending.
RV_MEMBER(model_cbSetSolution, "Model.cbSetSolution", "(self, vars, solution)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* vars = a.raw(1);
  PyObject* solution = a.raw(2);
  py::object cb = model_callback(self);
  live_cbdata(cb.ptr());
  require_where(cb.ptr(), {"MIP", "MIPNODE", "MIPSOL"}, kSolutionWheres);
  py::object pending = pending_solution(cb.ptr());
  RowVariables columns(self);
  VarTest is_var;
  if (is_var(vars)) {
    set_entry(pending.ptr(), columns, vars, solution);
  } else if (PyDict_Check(vars)) {
    // The keys are copied to a list because the lookups below can run Python code that changes the
    // dict.
    py::object keys = checked(PySequence_List(call_method(vars, RV_STR("keys")).ptr()));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keys.ptr()); ++i) {
      PyObject* key = PyList_GET_ITEM(keys.ptr(), i);
      py::object value = checked(PyObject_GetItem(solution, key));
      py::object var = checked(PyObject_GetItem(vars, key));
      set_entry(pending.ptr(), columns, var.ptr(), value.ptr());
    }
  } else {
    Py_ssize_t n = PyObject_Length(vars);
    if (n < 0) throw PythonError{};
    // The length of `vars` rules: further values in `solution` are ignored, while a list that is
    // too short raises IndexError.
    for (Py_ssize_t i = 0; i < n; ++i) {
      py::object value = checked(PySequence_GetItem(solution, i));
      py::object var = checked(PySequence_GetItem(vars, i));
      set_entry(pending.ptr(), columns, var.ptr(), value.ptr());
    }
  }
  return py::none();
}

// Submission empties the pending list, so a second call without a new cbSetSolution returns None
// instead of an objective value.
RV_MEMBER(model_cbUseSolution, "Model.cbUseSolution", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object cb = model_callback(self);
  live_cbdata(cb.ptr());
  require_where(cb.ptr(), {"MIP", "MIPNODE", "MIPSOL"}, kSolutionWheres);
  return submit_pending_solution(cb.ptr(), self);
}

// Model.__cbCutOrLazy: lhs holds left side minus right side, so the row is
// sum coeff * var (sense) -constant.
void cut_or_lazy(PyObject* self, PyObject* lhs, PyObject* sense, bool is_cut) {
  // The constant is read straight from the LinExpr structure further down, so no other type may
  // pass. A difference of another type, made in submit_row, is refused here too.
  if (!is_linexpr(lhs))
    raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(lhs)->tp_name, LinExprType.tp_name);
  py::object cb = model_callback(self);
  void* cbdata = live_cbdata(cb.ptr());
  lin::flatten(lhs);
  // Checked before the terms are copied, since the library calls take the row's length as a C int.
  if (lin::size(lhs) > INT_MAX) raise(PyExc_OverflowError, "signed integer is greater than maximum");
  LinearTerms terms;
  try {
    append_linear(terms, lhs, 1.0, RowVariables(self));
  } catch (const PelmoraException& e) {
    // A cut names the offending variable with the plain usage code.
    throw PelmoraException(0, e.argument);
  }
  clean(terms);
  char sense_code = first_char_code(sense);
  // The constant moves to the right with its sign changed. For x + 2y + 3 <= 10 the difference is
  // x + 2y - 7, its constant is -7 and the right-hand side becomes 7.
  double rhs = -as_linexpr(lhs)->constant;
  int rc = is_cut ? PMRcbcut(cbdata, terms.count(), terms.ind.data(), terms.val.data(), sense_code, rhs)
                  : PMRcblazy(cbdata, terms.count(), terms.ind.data(), terms.val.data(), sense_code, rhs);
  check_model_call(rc, self);
}

// cbCut and cbLazy: a TempConstr alone, or an expression, a sense and a
// right-hand side.
void submit_row(Args a, bool is_cut) {
  PyObject* self = a.raw(0);
  PyObject* lhs = a.raw(1);
  py::object cb = model_callback(self);
  // The pointer is dropped here; the call only refuses early, before the subtraction runs.
  // cut_or_lazy fetches it again because Model.__cbCutOrLazy enters there directly, without the
  // where test below.
  live_cbdata(cb.ptr());
  if (is_cut) require_where(cb.ptr(), {"MIPNODE"}, "where != PMR.Callback.MIPNODE");
  else require_where(cb.ptr(), {"MIPNODE", "MIPSOL"}, "where != PMR.Callback.MIPNODE or PMR.Callback.MIPSOL");
  ClassTest is_temp(RV_STR("TempConstr"));
  py::object difference, sense;
  // A TempConstr brings its own sense and right side, so the `sense` and `rhs` arguments are not
  // read in this branch.
  if (is_temp(lhs)) {
    py::object left = checked(PyObject_GetAttr(lhs, RV_STR("_lhs")));
    py::object right = checked(PyObject_GetAttr(lhs, RV_STR("_rhs")));
    difference = checked(PyNumber_Subtract(left.ptr(), right.ptr()));
    sense = checked(PyObject_GetAttr(lhs, RV_STR("_sense")));
  } else {
    difference = checked(PyNumber_Subtract(lhs, a.raw(3)));
    sense = py::reinterpret_borrow<py::object>(a.raw(2));
  }
  cut_or_lazy(self, difference.ptr(), sense.ptr(), is_cut);
}

RV_MEMBER(model_cbCut, "Model.cbCut", "(self, lhs, sense=None, rhs=None)", nullptr) {
  submit_row(a, true);
  return py::none();
}

RV_MEMBER(model_cbLazy, "Model.cbLazy", "(self, lhs, sense=None, rhs=None)", nullptr) {
  submit_row(a, false);
  return py::none();
}

RV_MEMBER(model_private_cbCutOrLazy, "Model.__cbCutOrLazy", "(self, lhs, sense, isCut)", nullptr) {
  // A failed truth test gives -1, which would pass for a cut below if it were not checked first.
  int is_cut = PyObject_IsTrue(a.raw(3));
  check(is_cut);
  cut_or_lazy(a.raw(0), a.raw(1), a.raw(2), is_cut != 0);
  return py::none();
}

}  // namespace
}  // namespace rv
