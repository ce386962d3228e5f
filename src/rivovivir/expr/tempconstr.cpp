// TempConstr: a constraint built by comparison operators, not yet added to a
// model. It refuses truth tests and further comparisons, so that a chained
// comparison such as lb <= expr <= ub fails instead of losing half of it.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "module/function.h"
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

// The fields of a new TempConstr, a matrix operand on either side
// normalised first.
void init_fields(PyObject* self, PyObject* lhs_in, PyObject* sense, PyObject* rhs_in) {
  py::object lhs = borrowed(lhs_in), rhs = borrowed(rhs_in);
  ClassTest mvar(RV_STR("MVar"));
  if (mvar(lhs.ptr()) && ClassTest(RV_STR("GenExpr"))(rhs.ptr())) {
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
  check(PyObject_SetAttr(self, RV_STR("_lhs"), lhs.ptr()));
  check(PyObject_SetAttr(self, RV_STR("_sense"), sense));
  check(PyObject_SetAttr(self, RV_STR("_rhs"), rhs.ptr()));
}

RV_MEMBER(tempconstr_dunder_init, "TempConstr.__init__", "(self, lhs, sense, rhs)", nullptr) {
  init_fields(a.raw(0), a.raw(1), a.raw(2), a.raw(3));
  return py::none();
}

// The version of the class last found with the module's own __init__:
// while it stands, the lookup would find the same function.
unsigned int g_own_init_tag = 0;

bool own_init(PyObject* cls) {
  PyTypeObject* t = reinterpret_cast<PyTypeObject*>(cls);
  unsigned int tag = valid_tag(t);
  if (tag != 0 && tag == g_own_init_tag) return true;
  py::object init = checked(PyObject_GetAttr(cls, RV_STR("__init__")));
  if (member_impl(init.ptr()) != &member_entry<tempconstr_dunder_init>) return false;
  g_own_init_tag = valid_tag(t);
  return true;
}

}  // namespace

// A class made by `type` whose objects come from object.__new__ and whose
// __init__ is still the module's own: calling it is that __new__ and then
// that __init__, which is done here without the generic type call.
py::object make_temp_constr(PyObject* lhs, PyObject* sense, PyObject* rhs) {
  py::object cls = global(RV_STR("TempConstr"));
  PyTypeObject* t = reinterpret_cast<PyTypeObject*>(cls.ptr());
  if (Py_IS_TYPE(cls.ptr(), &PyType_Type) && t->tp_new == PyBaseObject_Type.tp_new) {
    if (own_init(cls.ptr())) {
      py::object no_args = checked(PyTuple_New(0));
      py::object self = checked(t->tp_new(t, no_args.ptr(), nullptr));
      init_fields(self.ptr(), lhs, sense, rhs);
      return self;
    }
  }
  PyObject* args[] = {lhs, sense, rhs};
  return checked(PyObject_Vectorcall(cls.ptr(), args, 3, nullptr));
}

namespace {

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
  return make_temp_constr(a.raw(0), RV_STR("I"), a.raw(1));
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
