// TempConstr: a constraint built by comparison operators, not yet added to a
// model. It refuses truth tests and further comparisons, so that a chained
// comparison such as lb <= expr <= ub fails instead of losing half of it.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kTempConstrClass{
    "TempConstr",
    nullptr,
    {"object"},
    "\n"
    "  Pelmora temporary constraint object.  Objects of this class are created\n"
    "  as intermediate results when constraints are built with the overloaded\n"
    "  comparison operators, as in m.addConstr(x + y <= 1).\n"
    "  ",
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__rshift__"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__bool__"},
        {Binding::Method, "__nonzero__"},
    },
};
const ClassRegistration kRegistration(kTempConstrClass);

// A matrix operand on either side makes the constraint (lhs - rhs) sense 0.
bool is_matrix(PyObject* o, const ClassTest& mvar, const ClassTest& mlinexpr,
               const ClassTest& mquadexpr) {
  return mvar(o) || mlinexpr(o) || mquadexpr(o);
}

RV_MEMBER(tempconstr_dunder_init, "TempConstr.__init__", "(self, lhs, sense, rhs)", nullptr) {
  py::object lhs = borrowed(a.raw(1)), rhs = borrowed(a.raw(3));
  ClassTest mvar(RV_STR("MVar")), genexpr(RV_STR("GenExpr"));
  if (mvar(lhs.ptr()) && genexpr(rhs.ptr())) {
    // mvar == max_(...) on a one-element matrix variable: its single Var.
    py::object var = call_method(lhs.ptr(), RV_STR("item"));
    lhs = lin::make(var.ptr());
  } else {
    ClassTest mlinexpr(RV_STR("MLinExpr")), mquadexpr(RV_STR("MQuadExpr"));
    if (is_matrix(lhs.ptr(), mvar, mlinexpr, mquadexpr) ||
        is_matrix(rhs.ptr(), mvar, mlinexpr, mquadexpr)) {
      lhs = checked(PyNumber_Subtract(lhs.ptr(), rhs.ptr()));
      rhs = new_float(0.0);
    }
  }
  PyObject* self = a.raw(0);
  check(PyObject_SetAttr(self, RV_STR("_lhs"), lhs.ptr()));
  check(PyObject_SetAttr(self, RV_STR("_sense"), a.raw(2)));
  check(PyObject_SetAttr(self, RV_STR("_rhs"), rhs.ptr()));
  return py::none();
}

bool sense_is(PyObject* sense, PyObject* constant_name) {
  py::object constant = pmr_constant(constant_name);
  int r = PyObject_RichCompareBool(sense, constant.ptr(), Py_EQ);
  if (r < 0) throw PythonError{};
  return r != 0;
}

RV_MEMBER(tempconstr_dunder_repr, "TempConstr.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object lhs = checked(PyObject_GetAttr(self, RV_STR("_lhs")));
  py::object sense = checked(PyObject_GetAttr(self, RV_STR("_sense")));
  py::object rhs = checked(PyObject_GetAttr(self, RV_STR("_rhs")));
  py::object lhs_text = checked(PyObject_Str(lhs.ptr()));
  const char* op = sense_is(sense.ptr(), RV_STR("LESS_EQUAL"))      ? " <= "
                   : sense_is(sense.ptr(), RV_STR("GREATER_EQUAL")) ? " >= "
                                                                    : " == ";
  py::object rhs_text = checked(PyObject_Str(rhs.ptr()));
  return checked(PyUnicode_FromFormat("<pelmora.TempConstr: %U%s%U>", lhs_text.ptr(), op,
                                      rhs_text.ptr()));
}

RV_MEMBER(tempconstr_dunder_rshift, "TempConstr.__rshift__", "(self, other)", nullptr) {
  py::object cls = global(RV_STR("TempConstr"));
  PyObject* args[] = {a.raw(0), RV_STR("I"), a.raw(1)};
  return checked(PyObject_Vectorcall(cls.ptr(), args, 3, nullptr));
}

RV_MEMBER(tempconstr_dunder_le, "TempConstr.__le__", "(self, rhs)", nullptr) {
  raise_usage_error("Constraint comparison not implemented");
}

RV_MEMBER(tempconstr_dunder_ge, "TempConstr.__ge__", "(self, rhs)", nullptr) {
  raise_usage_error("Constraint comparison not implemented");
}

RV_MEMBER(tempconstr_dunder_bool, "TempConstr.__bool__", "(self)", nullptr) {
  raise_usage_error("Constraint has no bool value (are you trying \"lb <= expr <= ub\"?)");
}

RV_MEMBER(tempconstr_dunder_nonzero, "TempConstr.__nonzero__", "(self)", nullptr) {
  return call_method(a.raw(0), RV_STR("__bool__"));
}

}  // namespace
}  // namespace rv
