// Model.addConstr: the dispatcher that hands a TempConstr to the adder for
// its kind, and the tests that each kind must pass first.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "model/building/build_support.h"
#include "model/building/constraint_dispatch.h"
#include "model/building/row_building.h"
#include "module/registry.h"

#include <cmath>

namespace rv {

namespace {

const char* const kDoc_addConstr =
    "\n"
    "    ROUTINE:\n"
    "      addConstr(lhs, sense, rhs, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a constraint to the model.  The kind of constraint follows from\n"
    "      the expression given: a linear or quadratic constraint, a range\n"
    "      constraint (expr == [lower, upper]), an indicator constraint\n"
    "      ((binvar == value) >> (linear constraint)), a general constraint\n"
    "      defined by a general expression (var == max_(...)), or a matrix\n"
    "      constraint built from MVar or matrix expression objects.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      lhs (TempConstr or bool): The constraint, written with the comparison\n"
    "        operators (<=, >=, ==); True adds a constraint that always holds,\n"
    "        False one that never holds\n"
    "      sense (string, optional): Given by position after a linear or\n"
    "        quadratic constraint, it is taken as the constraint name\n"
    "      rhs: Not used with a constraint (see NOTES)\n"
    "      name (string): Constraint name (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The created constraint object: a Constr, QConstr, GenConstr, MConstr\n"
    "      or MQConstr object, depending on the kind of constraint.\n"
    "\n"
    "    EXAMPLE:\n"
    "      c = model.addConstr(x + y <= 1, name=\"c0\")\n"
    "      q = model.addConstr(x * x + y * y <= 4)\n"
    "      r = model.addConstr(x + 2 * y == [1, 3])\n"
    "      i = model.addConstr((b == 1) >> (x + y <= 1))\n"
    "      g = model.addConstr(z == pm.max_(x, y, constant=2.0))\n"
    "      m = model.addConstr(A @ xm <= rhs)\n"
    "\n"
    "    NOTES:\n"
    "      The form addConstr(lhs, sense, rhs, name), with the sense and the\n"
    "      right-hand side given separately, is deprecated; use addLConstr() for\n"
    "      it instead.\n"
    "    ";

const char kGeneralText[] = "General expressions can only be equal to a single var";
const char kIndicatorText[] =
    "Indicator constraints can only be triggered by a single binary variable at a given value";

// Equality as a C++ bool; a comparison that raises is rethrown by check. Identical objects count
// as equal without their __eq__ being called.
bool equals(PyObject* a, PyObject* b) {
  int r = PyObject_RichCompareBool(a, b, Py_EQ);
  check(r);
  return r == 1;
}

// Compares with the constant of that name in PMR, so the sense values are not written out here.
bool equals_pmr(PyObject* value, PyObject* constant_name) {
  py::object constant = pmr_constant(constant_name);
  return equals(value, constant.ptr());
}

py::object attr(PyObject* o, PyObject* name) { return checked(PyObject_GetAttr(o, name)); }

// The one-term test of a general expression's result variable and of an
// indicator's condition: size() == 1, getVar(0) a Var, then (for the
// condition) its sense equal to PMR.EQUAL, then getCoeff(0) within 1e-6
// of 1. The tests stop at the first that fails.
bool single_var(PyObject* side, PyObject* sense, py::object& var) {
  py::object size = call_method(side, RV_STR("size"));
  py::object one = checked(PyLong_FromLong(1));
  // Tested before getVar(0), so an expression without terms is turned down without being indexed.
  if (!equals(size.ptr(), one.ptr())) return false;
  py::object zero = checked(PyLong_FromLong(0));
  // var is assigned before the later tests and may hold something else when the result is false;
  // callers use it only after true.
  var = call_method(side, RV_STR("getVar"), zero.ptr());
  if (!VarTest()(var.ptr())) return false;
  if (sense && !equals_pmr(sense, RV_STR("EQUAL"))) return false;
  py::object coeff = call_method(side, RV_STR("getCoeff"), zero.ptr());
  // A coefficient of 1.0000005 is off by 5e-7 and passes; 1.00001 is off by 1e-5 and fails, and so
  // does NaN.
  return std::fabs(to_double(coeff.ptr()) - 1.0) < 1e-6;
}

// var == genexpr: the general expression posts itself with that variable
// as its result. A constant beside the variable cannot be carried by any
// general constraint, so it is refused rather than dropped.
py::object add_general(PyObject* self, PyObject* left, PyObject* sense, PyObject* right, PyObject* name) {
  py::object var;
  // The sense is tested here, so single_var gets a null sense and skips its own test. Both
  // failures raise the same text.
  if (!equals_pmr(sense, RV_STR("EQUAL")) || !single_var(left, nullptr, var))
    raise_invalid_argument(kGeneralText);
  py::object constant = call_method(left, RV_STR("getConstant"));
  // A left side of z + 1 passes single_var, which looks only at the terms, and is caught here by
  // its constant of 1.
  if (to_double(constant.ptr()) != 0.0) raise_invalid_argument(kGeneralText);
  // The right side decides which general constraint is made: its _addAsConstr receives the model,
  // the result variable and the name.
  py::object method = attr(right, RV_STR("_addAsConstr"));
  py::object args = checked(PyTuple_Pack(2, self, var.ptr()));
  py::dict kwargs;
  kwargs["name"] = py::reinterpret_borrow<py::object>(name);
  return checked(PyObject_Call(method.ptr(), args.ptr(), kwargs.ptr()));
}

// (binvar == value) >> constraint. The trigger value is the condition's
// right side less the constant beside the variable, handed on to
// addGenConstrIndicator as an int when it is a whole number and as a float
// otherwise: its integer conversion refuses a float, and the library
// judges a whole value other than 0 and 1.
py::object add_indicator(PyObject* self, PyObject* condition, PyObject* consequence, PyObject* name) {
  py::object cond_lhs = attr(condition, RV_STR("_lhs"));
  py::object predicate = cond_lhs;
  // A matrix condition is replaced by its item(), so that the tests below work on an expression
  // with size(), getVar() and getCoeff().
  if (ClassTest(RV_STR("MLinExpr"))(cond_lhs.ptr())) predicate = call_method(cond_lhs.ptr(), RV_STR("item"));
  py::object cond_sense = attr(condition, RV_STR("_sense"));
  py::object var;
  if (!single_var(predicate.ptr(), cond_sense.ptr(), var)) raise_invalid_argument(kIndicatorText);
  py::object cond_rhs = attr(condition, RV_STR("_rhs"));
  double value;
  // A right side that does not convert to a number gets the same message as a condition of the
  // wrong form.
  if (!try_double(cond_rhs.ptr(), &value)) raise_invalid_argument(kIndicatorText);
  py::object constant = call_method(predicate.ptr(), RV_STR("getConstant"));
  // For (b + 2 == 3) the value is 3 and the constant 2, so the trigger is 1 and goes on as the int
  // 1; a trigger of 0.5 stays a float.
  double trigger = value - to_double(constant.ptr());
  // The isfinite test keeps infinity and NaN away from PyLong_FromDouble, which raises for them;
  // they go on as floats.
  bool whole = std::isfinite(trigger) && trigger == std::trunc(trigger);
  py::object binval = whole ? checked(PyLong_FromDouble(trigger)) : new_float(trigger);
  // Looked up on the model object, so an addGenConstrIndicator overridden in a subclass is the one
  // called.
  py::object method = attr(self, RV_STR("addGenConstrIndicator"));
  py::object args = checked(PyTuple_Pack(3, var.ptr(), binval.ptr(), consequence));
  py::dict kwargs;
  kwargs["name"] = py::reinterpret_borrow<py::object>(name);
  return checked(PyObject_Call(method.ptr(), args.ptr(), kwargs.ptr()));
}

// expr == [lb, ub]: a range row.
py::object add_listed_range(PyObject* self, PyObject* left, PyObject* bounds, PyObject* name) {
  // The dispatcher sends tuples here as well as lists, so that a tuple gets this message and not a
  // less specific one further on.
  if (PyTuple_Check(bounds)) raise_invalid_argument("Range constraint requires a list [lb,ub]");
  Py_ssize_t n = PyObject_Size(bounds);
  // PyObject_Size gives -1 with an exception set when it fails; that exception is passed on before
  // the length is judged.
  check(n < 0 ? -1 : 0);
  if (n != 2) raise_invalid_argument("Range constraint requires two values");
  // Accepts whatever Python counts as numbers.Real, such as int, float and bool; a string like "1"
  // is refused. For [1, 3] both items pass. The order of the two bounds is not tested here.
  py::object real = attr(global("numbers").ptr(), RV_STR("Real"));
  py::object items[2];
  for (Py_ssize_t i = 0; i < 2; ++i) {
    items[i] = checked(PySequence_GetItem(bounds, i));
    int r = PyObject_IsInstance(items[i].ptr(), real.ptr());
    check(r);
    if (!r) raise_invalid_argument("Range constraint requires numeric values");
  }
  // A plain Model takes the direct route. Any other type goes through its addRange method, so that
  // an override in a subclass takes effect.
  if (is_plain_model(self)) return add_range(self, left, items[0].ptr(), items[1].ptr(), name);
  return checked(PyObject_CallMethodObjArgs(self, RV_STR("addRange"), left, items[0].ptr(), items[1].ptr(),
                                            name, nullptr));
}

// The order of the tests decides the kind: matrix sides first, then general expressions,
// indicators and ranges, and what is left is an ordinary comparison. Only that last case looks at
// the caller's sense argument.
py::object add_temp_constr(PyObject* self, PyObject* temp, PyObject* sense, PyObject* name) {
  py::object left = attr(temp, RV_STR("_lhs"));
  py::object csense = attr(temp, RV_STR("_sense"));
  py::object right = attr(temp, RV_STR("_rhs"));
  // The matrix adders are methods called by name and receive the left side, the sense and the
  // name, but not the right side.
  if (ClassTest(RV_STR("MLinExpr"))(left.ptr()))
    return checked(PyObject_CallMethodObjArgs(self, RV_STR("_addNDConstr"), left.ptr(), csense.ptr(), name, nullptr));
  if (ClassTest(RV_STR("MQuadExpr"))(left.ptr()))
    return checked(PyObject_CallMethodObjArgs(self, RV_STR("_addNDQConstr"), left.ptr(), csense.ptr(), name, nullptr));
  ClassTest genexpr(RV_STR("GenExpr"));
  if (genexpr(left.ptr()))
    raise_invalid_argument("General expressions can only appear on the right hand side of a constraint");
  // Tested ahead of the sense, so a general expression under <= or >= reaches add_general and gets
  // its message there.
  if (genexpr(right.ptr())) return add_general(self, left.ptr(), csense.ptr(), right.ptr(), name);
  // In an indicator the left side holds the condition, itself a constraint with _lhs, _sense and
  // _rhs, and the right side the constraint it triggers.
  if (equals(csense.ptr(), RV_STR("I"))) return add_indicator(self, left.ptr(), right.ptr(), name);
  // x + 2 * y == [1, 3] goes to the range adder. A list under <= or >= does not match and falls
  // through to add_comparison.
  if (equals_pmr(csense.ptr(), RV_STR("EQUAL")) && (PyTuple_Check(right.ptr()) || PyList_Check(right.ptr())))
    return add_listed_range(self, left.ptr(), right.ptr(), name);
  // In addConstr(x <= 1, "c0") the string arrives as sense, and here it becomes the name, taking
  // precedence over name.
  return add_comparison(self, left.ptr(), csense.ptr(), right.ptr(), sense != Py_None ? sense : name);
}

}  // namespace

bool is_plain_model(PyObject* model) {
  // An exact type match: an instance of a subclass gives false, which sends callers through
  // methods that may be overridden.
  return reinterpret_cast<PyObject*>(Py_TYPE(model)) == global("Model").ptr();
}

// Takes three forms: a TempConstr, handed to the dispatcher; a bool; or a separate lhs, sense and
// rhs, which is deprecated and warns.
py::object add_constraint(PyObject* self, PyObject* lhs, PyObject* sense, PyObject* rhs, PyObject* name) {
  if (ClassTest(RV_STR("TempConstr"))(lhs)) return add_temp_constr(self, lhs, sense, name);
  if (PyBool_Check(lhs)) {
    // addConstr(True, "c0") names the row "c0"; adding name="c1" gives two names and is refused,
    // as is any rhs beside a bool.
    bool named_twice = sense != Py_None && !equals(name, RV_STR(""));
    if (rhs != Py_None || named_twice) throw PelmoraException(0, "Invalid argument to Model.addConstr");
    // True becomes the constant 0, and 0 <= 0 holds; False becomes 1, and 1 <= 0 cannot hold.
    py::object constant = checked(PyLong_FromLong(lhs == Py_True ? 0 : 1));
    py::object expr = lin::make(constant.ptr());
    py::object less = pmr_constant(RV_STR("LESS_EQUAL"));
    return add_against_zero(self, expr.ptr(), less.ptr(), sense != Py_None ? sense : name);
  }
  // Caught before the subtraction, so that None gets this message and not an operand type error.
  if (lhs == Py_None) raise_invalid_argument("Invalid None value for lhs when calling Model.addConstr");
  // Everything moves to the left: x + y with a right-hand side of 4 becomes x + y - 4, compared
  // with zero.
  py::object expr = checked(PyNumber_Subtract(lhs, rhs));
  // Comes before the row is added: when the warning filters turn the warning into an exception,
  // the model is left without the new row.
  if (PyErr_WarnEx(PyExc_DeprecationWarning, "Deprecated, pass a TempConstr or use Model.addLConstr", 1) < 0)
    throw PythonError{};
  return add_against_zero(self, expr.ptr(), sense, name);
}

namespace {

// Only unpacks the arguments; the defaults of None and '' are what add_constraint tests for to
// tell whether a sense, rhs or name was given.
RV_MEMBER(model_addConstr, "Model.addConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addConstr) {
  return add_constraint(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4));
}

}  // namespace
}  // namespace rv
