// Model.addQConstr and Model.addRange: thin adders over the row building
// core. A range row brings a slack column of its own into the model, which
// the next update gives a handle; addRange counts it.
#include "expr/expr_support.h"
#include "expr/expr_types.h"
#include "expr/linexpr_api.h"
#include "model/building/build_support.h"
#include "model/building/constraint_dispatch.h"
#include "model/building/row_building.h"
#include "module/registry.h"

namespace rv {

namespace {

const char* const kDoc_addQConstr =
    "\n"
    "    ROUTINE:\n"
    "      addQConstr(lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a quadratic constraint to the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lhs (TempConstr, or float, Var, LinExpr or QuadExpr): The constraint,\n"
    "        or its left-hand side\n"
    "      sense (str): Constraint sense, when lhs is not a constraint\n"
    "      rhs (float, Var, LinExpr or QuadExpr): Right-hand side, when lhs is not\n"
    "        a constraint\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created QConstr object (a Constr object when the expression turns\n"
    "      out to be linear).\n"
    "\n"
    "    EXAMPLE:\n"
    "      qc = model.addQConstr(x * x + y * y <= 1.0, \"qc0\")\n"
    "      qc = model.addQConstr(x * y, PMR.GREATER_EQUAL, 2.0, name=\"qc1\")\n"
    "    ";

const char* const kDoc_addRange =
    "\n"
    "    ROUTINE:\n"
    "      addRange(expr, lower, upper, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a range constraint, lower <= expr <= upper, to the model.  Bounds\n"
    "      beyond 1e25 in absolute value are taken as 1e25.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (LinExpr or Var): Linear expression of the constraint\n"
    "      lower (float): Lower bound\n"
    "      upper (float): Upper bound\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created Constr object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      r = model.addRange(x + 2 * y, 1.0, 5.0, \"r0\")\n"
    "    ";

// Range bounds beyond this are taken as it: the library never sees an
// infinite bound on a range row.
constexpr double kRangeLimit = 1e25;

// Compares through Python, so a bound may be any object that orders against a float; an error
// raised by the comparison is passed on as an exception.
bool compare(PyObject* a, double b, int op) {
  py::object limit = new_float(b);
  int r = PyObject_RichCompareBool(a, limit.ptr(), op);
  check(r);
  return r == 1;
}

// The count of range rows whose slack awaits a handle, raised for one row
// and put back unless that row was added.
class SlackCount {
 public:
  // When counts is false, before_ stays empty, which tells the destructor that there is nothing to
  // put back.
  SlackCount(PyObject* model, bool counts) : model_(model) {
    if (!counts) return;
    // Keeps the old count object itself, so undoing restores that object and needs no subtraction.
    before_ = get_field(model, ModelField::newranges);
    py::object one = checked(PyLong_FromLong(1));
    py::object after = checked(PyNumber_Add(before_.ptr(), one.ptr()));
    set_field(model, ModelField::newranges, after.ptr());
  }
  // Runs during unwinding when the row could not be added. The pending Python error is set aside
  // first, so that the attribute write starts without one, and is then put back for the caller. A
  // failure of the write is only reported, because a destructor must not throw.
  ~SlackCount() {
    if (!before_ || kept_) return;
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    if (PyObject_GenericSetAttr(model_, field_name(ModelField::newranges), before_.ptr()) < 0)
      PyErr_WriteUnraisable(model_);
    PyErr_Restore(type, value, tb);
  }
  void keep() { kept_ = true; }

 private:
  // Borrowed: the caller has to keep the model alive for the lifetime of this object.
  PyObject* model_;
  py::object before_;
  bool kept_ = false;
};

}  // namespace

py::object add_range(PyObject* self, PyObject* expr, PyObject* lower, PyObject* upper, PyObject* name) {
  setup_lists(self);
  // A quadratic row has no range form: its lower bound would be lost.
  if (is_quadexpr(expr)) raise_invalid_argument("Range constraint requires a linear expression");
  // Equality of the two tests means that neither bound or both bounds reach the limit. For 1 to 5
  // it is false against false, so the row counts; for a lower bound of -1e25 with an upper bound
  // of 5 it is true against false, so it does not.
  bool counts = compare(lower, -kRangeLimit, Py_LE) == compare(upper, kRangeLimit, Py_GE);
  // The count goes up before the row is posted, so add_row already runs with the raised value.
  // numbers_at_once is asked only when the bounds qualify.
  SlackCount slack(self, counts && numbers_at_once(self));
  // Only a bound strictly beyond the limit is replaced: -1e30 becomes -1e25, while -1e25 itself is
  // handed on as the caller's own object.
  py::object lo = compare(lower, -kRangeLimit, Py_LT) ? new_float(-kRangeLimit) : borrowed(lower);
  py::object up = compare(upper, kRangeLimit, Py_GT) ? new_float(kRangeLimit) : borrowed(upper);
  py::object less = pmr_constant(RV_STR("LESS_EQUAL"));
  py::object constr = add_row(self, expr, less.ptr(), lo.ptr(), up.ptr(), name);
  // Reached only if add_row returned; an exception skips it and the destructor lowers the count
  // again.
  slack.keep();
  return constr;
}

namespace {

// Accepts three forms of lhs: a TempConstr that carries its own sense and right side, a bool, or
// an expression with sense and rhs given separately. They are tested in that order, since the last
// one subtracts and would not suit the other two.
RV_MEMBER(model_addQConstr, "Model.addQConstr", "(self, lhs, sense=None, rhs=None, name='')",
          kDoc_addQConstr) {
  PyObject *self = a.raw(0), *lhs = a.raw(1), *sense = a.raw(2), *rhs = a.raw(3), *name = a.raw(4);
  if (ClassTest(RV_STR("TempConstr"))(lhs)) {
    py::object left = checked(PyObject_GetAttr(lhs, RV_STR("_lhs")));
    py::object right = checked(PyObject_GetAttr(lhs, RV_STR("_rhs")));
    py::object row_sense = checked(PyObject_GetAttr(lhs, RV_STR("_sense")));
    // With a complete constraint the second positional argument is the name, as in addQConstr(x *
    // x <= 1.0, "qc0"). It arrives in sense, so a sense other than None is used as the name, ahead
    // of the name argument.
    return add_comparison(self, left.ptr(), row_sense.ptr(), right.ptr(), sense != Py_None ? sense : name);
  }
  if (PyBool_Check(lhs)) {
    // A comparison that Python has already decided becomes a constant row: True posts 0 <= 0,
    // which holds, and False posts 1 <= 0, which no solution can meet.
    py::object constant = checked(PyLong_FromLong(lhs == Py_True ? 0 : 1));
    py::object expr = lin::make(constant.ptr());
    py::object less = pmr_constant(RV_STR("LESS_EQUAL"));
    return add_against_zero(self, expr.ptr(), less.ptr(), name);
  }
  if (lhs == Py_None) raise_invalid_argument("Invalid None value for lhs when calling Model.addQConstr");
  // Moves everything to the left side: x * y with sense >= and rhs 2.0 is posted as x * y - 2.0 >=
  // 0.
  py::object expr = checked(PyNumber_Subtract(lhs, rhs));
  return add_against_zero(self, expr.ptr(), sense, name);
}

RV_MEMBER(model_addRange, "Model.addRange", "(self, expr, lower, upper, name='')", kDoc_addRange) {
  return add_range(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4));
}

}  // namespace
}  // namespace rv
