// Model.addLConstr: one linear row from a TempConstr or from two sides and
// a sense, read in place and posted in one library call. Every failure is
// reported as "Invalid argument to Model.addLConstr", the first error kept
// as its context.
#include "core/extern.h"
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_native.h"
#include "model/building/build_support.h"
#include "model/building/row_terms.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

const char* const kDoc_addLConstr =
    "\n"
    "    ROUTINE:\n"
    "      addLConstr(lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a linear constraint to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lhs (float, Var, LinExpr or TempConstr): Left-hand side\n"
    "      sense (str): Constraint sense (e.g., PMR.LESS_EQUAL)\n"
    "      rhs (float, Var, or LinExpr): Right-hand side\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created Constr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      c = model.addLConstr(x + y <= 1)\n"
    "      c = model.addLConstr(LinExpr([1.0,1.0], [x,y]), PMR.LESS_EQUAL, 1)\n"
    "      c = model.addLConstr(lhs=5 * x + y, sense=PMR.LESS_EQUAL, rhs=3 * z, name=\"C1\")\n"
    "    ";

const char kInvalid[] = "Invalid argument to Model.addLConstr";

// A side of the row: an exact LinExpr (flattened), a single Var, or a
// number already moved into the right-hand side.
struct Side {
  enum Kind { Expr, Var, Number } kind;
  PyObject* obj;
};

Py_ssize_t term_count(const Side& side) {
  if (side.kind == Side::Var) return 1;
  if (side.kind == Side::Number) return 0;
  return lin::native::own_count(as_linexpr(side.obj));
}

void append_side(LinearTerms& terms, const Side& side, double sign, const RowVariables& vars) {
  if (side.kind == Side::Expr) append_linear(terms, side.obj, sign, vars);
  if (side.kind == Side::Var) append_var(terms, side.obj, sign, vars);
}

// The left side, and for the three-argument form the right side, as the
// expression's exact type, a Var, or anything float() converts.
Side read_side(PyObject* side, double sign, double& rhs, const VarTest& is_var) {
  if (is_exact_linexpr(side)) {
    lin::own::flatten(side);
    rhs -= sign * as_linexpr(side)->constant;
    return {Side::Expr, side};
  }
  if (is_var(side)) return {Side::Var, side};
  rhs -= sign * to_double(side);
  return {Side::Number, side};
}

// The right side of a TempConstr: a number first, then an exact LinExpr;
// anything else is taken as a Var.
Side read_constraint_rhs(PyObject* side, double& rhs) {
  double value;
  if (try_double(side, &value)) {
    rhs += value;
    return {Side::Number, side};
  }
  if (is_exact_linexpr(side)) {
    lin::own::flatten(side);
    rhs += as_linexpr(side)->constant;
    return {Side::Expr, side};
  }
  return {Side::Var, side};
}

py::object post_row(PyObject* self, const LinearTerms* terms, char sense, double rhs,
                    const LibraryText& name) {
  HandleReservation handle(self, ElementKind::Constr, numbers_at_once(self));
  int rc = terms ? PMRaddconstr(live_model(self), terms->count(), terms->ind.data(), terms->val.data(),
                                sense, rhs, name.c_str())
                 : PMRaddconstr(live_model(self), 0, nullptr, nullptr, sense, rhs, name.c_str());
  check_model_call(rc, self);
  return handle.keep();
}

py::object add_from_constraint(PyObject* self, PyObject* temp, PyObject* sense, PyObject* rhs,
                               PyObject* name) {
  if (rhs != Py_None) throw PelmoraException(0, kInvalid);
  py::object sense_obj = checked(PyObject_GetAttr(temp, RV_STR("_sense")));
  char sense_c = char_code(sense_obj.ptr());
  py::object left = checked(PyObject_GetAttr(temp, RV_STR("_lhs")));
  py::object right = checked(PyObject_GetAttr(temp, RV_STR("_rhs")));
  double rhs_c = 0.0;
  VarTest is_var;
  Side l = read_side(left.ptr(), 1.0, rhs_c, is_var);
  Side r = read_constraint_rhs(right.ptr(), rhs_c);
  LinearTerms terms;
  RowVariables vars(self);
  append_side(terms, l, 1.0, vars);
  append_side(terms, r, -1.0, vars);
  PyObject* row_name = name;
  if (sense != Py_None) {
    int unnamed = PyObject_RichCompareBool(name, RV_STR(""), Py_EQ);
    check(unnamed);
    if (!unnamed) throw PelmoraException(0, "Invalid sense or name to Model.addLConstr");
    row_name = sense;
  }
  LibraryText text(row_name);
  clean(terms);
  return post_row(self, &terms, sense_c, rhs_c, text);
}

py::object add_from_sides(PyObject* self, PyObject* lhs, PyObject* sense, PyObject* rhs, PyObject* name) {
  double rhs_c = 0.0;
  VarTest is_var;
  Side l = read_side(lhs, 1.0, rhs_c, is_var);
  Side r{Side::Number, rhs};
  if (is_exact_linexpr(rhs) || is_var(rhs)) {
    r = read_side(rhs, -1.0, rhs_c, is_var);
  } else {
    double value;
    if (try_double(rhs, &value)) {
      rhs_c += value;
    } else if (sense != Py_None) {
      throw PelmoraException(0, kInvalid);
    }
  }
  if (term_count(l) + term_count(r) > 0) {
    char sense_c = first_char_code(sense);
    LinearTerms terms;
    RowVariables vars(self);
    append_side(terms, l, 1.0, vars);
    append_side(terms, r, -1.0, vars);
    LibraryText text(name);
    clean(terms);
    return post_row(self, &terms, sense_c, rhs_c, text);
  }
  if (sense == Py_None) {
    // Only an already decided comparison: True gives 0 <= 0, False 0 <= -1.
    if (!PyBool_Check(lhs) || rhs != Py_None) throw PelmoraException(0, kInvalid);
    return post_row(self, nullptr, '<', (rhs_c != 0.0 ? 1.0 : 0.0) - 1.0, LibraryText(name));
  }
  char sense_c = first_char_code(sense);
  return post_row(self, nullptr, sense_c, rhs_c, LibraryText(name));
}

// Replaces the pending failure (an Exception; anything else passes) by
// PelmoraError(0, kInvalid) whose context is that failure.
[[noreturn]] void raise_invalid_with_context() {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (!value || !PyErr_GivenExceptionMatches(type, PyExc_Exception)) {
    PyErr_Restore(type, value, tb);
    throw PythonError{};
  }
  if (tb) PyException_SetTraceback(value, tb);
  Py_XDECREF(tb);
  Py_XDECREF(type);
  py::object cause = py::reinterpret_steal<py::object>(value);
  py::object cls = global("PelmoraError");
  py::object error = checked(PyObject_CallFunction(cls.ptr(), "is", 0, kInvalid));
  PyException_SetContext(error.ptr(), cause.release().ptr());
  // Restored, not set: setting would chain it to an exception the caller
  // is handling in place of the cause.
  PyObject* error_type = reinterpret_cast<PyObject*>(Py_TYPE(error.ptr()));
  Py_INCREF(error_type);
  PyErr_Restore(error_type, error.release().ptr(), nullptr);
  throw PythonError{};
}

RV_MEMBER(model_addLConstr, "Model.addLConstr", "(self, lhs, sense=None, rhs=None, name='')",
          kDoc_addLConstr) {
  PyObject *self = a.raw(0), *lhs = a.raw(1), *sense = a.raw(2), *rhs = a.raw(3), *name = a.raw(4);
  setup_lists(self);
  try {
    if (ClassTest(RV_STR("TempConstr"))(lhs)) return add_from_constraint(self, lhs, sense, rhs, name);
    return add_from_sides(self, lhs, sense, rhs, name);
  } catch (...) {
    set_error_from_current_exception();
  }
  raise_invalid_with_context();
}

}  // namespace
}  // namespace rv
