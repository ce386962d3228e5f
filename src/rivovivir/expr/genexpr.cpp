// GenExpr and its six subclasses: placeholders that remember the arguments
// of abs_, and_, or_, max_, min_ and norm until Model.addConstr posts them
// as general constraints through _addAsConstr.
#include "expr/expr_support.h"
#include "module/registry.h"

namespace rv {
namespace {

// Both comparisons are bound on the base class, so the six subclasses inherit them and need none
// of their own.
const ClassDef kGenExprClass{
    "GenExpr",
    nullptr,
    {"object"},
    "\n  General expression class.  Used by General constraints.\n  ",
    {
        {Binding::Method, "__ne__"},
        {Binding::Method, "__eq__"},
    },
};
// Objects at namespace scope are constructed in the order they appear in the file, so a definition
// has to stand above its registration.
const ClassRegistration kGenExprRegistration(kGenExprClass);

// The six subclasses bind the same three members in the same order.
ClassDef genexpr_subclass(const char* name) {
  // The base is given by name, and the three members correspond to the RV_MEMBER entries below
  // that are named class, dot, member. A new subclass needs all three entries as well as its
  // definition and registration.
  return ClassDef{
      name,
      nullptr,
      {"GenExpr"},
      nullptr,
      {
          {Binding::Method, "__init__"},
          {Binding::Method, "__repr__"},
          {Binding::Method, "_addAsConstr"},
      },
  };
}

const ClassDef kGenExprAbsClass = genexpr_subclass("GenExprAbs");
const ClassRegistration kGenExprAbsRegistration(kGenExprAbsClass);
const ClassDef kGenExprAndClass = genexpr_subclass("GenExprAnd");
const ClassRegistration kGenExprAndRegistration(kGenExprAndClass);
const ClassDef kGenExprOrClass = genexpr_subclass("GenExprOr");
const ClassRegistration kGenExprOrRegistration(kGenExprOrClass);
const ClassDef kGenExprMaxClass = genexpr_subclass("GenExprMax");
const ClassRegistration kGenExprMaxRegistration(kGenExprMaxClass);
const ClassDef kGenExprMinClass = genexpr_subclass("GenExprMin");
const ClassRegistration kGenExprMinRegistration(kGenExprMinClass);
const ClassDef kGenExprNormClass = genexpr_subclass("GenExprNorm");
const ClassRegistration kGenExprNormRegistration(kGenExprNormClass);

// Raises the interpreter's AttributeError when the field is missing, for example after a subclass
// skipped the base __init__.
py::object attr(PyObject* self, PyObject* name) { return checked(PyObject_GetAttr(self, name)); }

// The attribute's temporary reference lasts until str() has returned. The result is a str object,
// which the %U formats below require.
py::object text_of(PyObject* self, PyObject* name) {
  return checked(PyObject_Str(attr(self, name).ptr()));
}

// model.<method>(resvar, <fields of self>..., name), all positional.
py::object post(Args a, PyObject* method, std::initializer_list<PyObject*> field_names) {
  // The incoming arguments are self, model, resvar and name, at 0 to 3. For a GenExprMax the call
  // becomes model.addGenConstrMax(resvar, argvars, constant, name).
  PyObject* self = a.raw(0);
  // args holds bare pointers, so held owns the fields until the call is over. Growth of held moves
  // the handles, not the Python objects, and the pointers stay valid.
  std::vector<py::object> held;
  std::vector<PyObject*> args{a.raw(2)};
  for (PyObject* field : field_names) {
    held.push_back(attr(self, field));
    args.push_back(held.back().ptr());
  }
  args.push_back(a.raw(3));
  // The bound method already carries the model, which is why the model is not among the arguments.
  // The null last argument of the call means that no keywords are passed.
  py::object bound = checked(PyObject_GetAttr(a.raw(1), method));
  return checked(PyObject_Vectorcall(bound.ptr(), args.data(), args.size(), nullptr));
}

// Sets an ordinary attribute under the given name. No copy is made here, so a list changed by its
// owner before the constraint is posted is seen in its changed form.
void store(PyObject* self, PyObject* name, PyObject* value) {
  check(PyObject_SetAttr(self, name, value));
}

// Raises whatever the other operand is, so no comparison result is ever produced. The helper does
// not return, hence there is no return statement.
RV_MEMBER(genexpr_dunder_ne, "GenExpr.__ne__", "(self, other)", nullptr) {
  raise_invalid_argument(
      "General expressions can only be the right hand side part of an assignment to a single "
      "variable");
}

// Python also uses == for membership tests, so looking for one of these objects in a list can
// raise unless the identical object is found first.
RV_MEMBER(genexpr_dunder_eq, "GenExpr.__eq__", "(self, other)", nullptr) {
  raise_invalid_argument(
      "General expressions can only be the right hand side part of an assignment to a single "
      "variable");
}

RV_MEMBER(genexprabs_dunder_init, "GenExprAbs.__init__", "(self, argvar)", nullptr) {
  // The attribute is argvar in the singular, for this class only. The repr and _addAsConstr read
  // it back by that name, so the three must agree.
  store(a.raw(0), RV_STR("argvar"), a.raw(1));
  return py::none();
}

RV_MEMBER(genexprabs_dunder_repr, "GenExprAbs.__repr__", "(self)", nullptr) {
  // An argument whose str() is x prints as <pelmora.GenExprAbs: (x)>. An error raised by that
  // str() propagates.
  return checked(PyUnicode_FromFormat("<pelmora.GenExprAbs: (%U)>",
                                      text_of(a.raw(0), RV_STR("argvar")).ptr()));
}

RV_MEMBER(genexprabs_internal_addAsConstr, "GenExprAbs._addAsConstr",
          "(self, model, resvar, name)", nullptr) {
  // The result of the model's method is passed back unchanged, and its errors propagate.
  return post(a, RV_STR("addGenConstrAbs"), {RV_STR("argvar")});
}

RV_MEMBER(genexprand_dunder_init, "GenExprAnd.__init__", "(self, argvars)", nullptr) {
  // The operands are stored as one object without being checked or iterated here.
  store(a.raw(0), RV_STR("argvars"), a.raw(1));
  return py::none();
}

RV_MEMBER(genexprand_dunder_repr, "GenExprAnd.__repr__", "(self)", nullptr) {
  return checked(PyUnicode_FromFormat("<pelmora.GenExprAnd: (%U)>",
                                      text_of(a.raw(0), RV_STR("argvars")).ptr()));
}

RV_MEMBER(genexprand_internal_addAsConstr, "GenExprAnd._addAsConstr",
          "(self, model, resvar, name)", nullptr) {
  // The whole collection goes to the model as a single positional argument; it is not spread out.
  return post(a, RV_STR("addGenConstrAnd"), {RV_STR("argvars")});
}

RV_MEMBER(genexpror_dunder_init, "GenExprOr.__init__", "(self, argvars)", nullptr) {
  // Same attribute name as in the other classes with several operands; only the model method that
  // is called differs.
  store(a.raw(0), RV_STR("argvars"), a.raw(1));
  return py::none();
}

RV_MEMBER(genexpror_dunder_repr, "GenExprOr.__repr__", "(self)", nullptr) {
  // The parentheses belong to the format, so a list of operands prints with its own brackets
  // inside them.
  return checked(PyUnicode_FromFormat("<pelmora.GenExprOr: (%U)>",
                                      text_of(a.raw(0), RV_STR("argvars")).ptr()));
}

RV_MEMBER(genexpror_internal_addAsConstr, "GenExprOr._addAsConstr",
          "(self, model, resvar, name)", nullptr) {
  return post(a, RV_STR("addGenConstrOr"), {RV_STR("argvars")});
}

RV_MEMBER(genexprmax_dunder_init, "GenExprMax.__init__", "(self, argvars, constant)", nullptr) {
  store(a.raw(0), RV_STR("argvars"), a.raw(1));
  // The constant is kept as the object given, with no conversion to float, and has to be supplied
  // because the signature has no default.
  store(a.raw(0), RV_STR("constant"), a.raw(2));
  return py::none();
}

RV_MEMBER(genexprmax_dunder_repr, "GenExprMax.__repr__", "(self)", nullptr) {
  // Both texts are held in locals so that the borrowed pointers remain valid while the format is
  // filled.
  py::object argvars = text_of(a.raw(0), RV_STR("argvars"));
  py::object constant = text_of(a.raw(0), RV_STR("constant"));
  return checked(PyUnicode_FromFormat("<pelmora.GenExprMax: (%U), constant=%U>", argvars.ptr(),
                                      constant.ptr()));
}

RV_MEMBER(genexprmax_internal_addAsConstr, "GenExprMax._addAsConstr",
          "(self, model, resvar, name)", nullptr) {
  // The order in the braces is the positional order of the call, so swapping the names would pass
  // the constant where the operands belong.
  return post(a, RV_STR("addGenConstrMax"), {RV_STR("argvars"), RV_STR("constant")});
}

RV_MEMBER(genexprmin_dunder_init, "GenExprMin.__init__", "(self, argvars, constant)", nullptr) {
  store(a.raw(0), RV_STR("argvars"), a.raw(1));
  // Without this attribute both the repr and the posting below would fail with AttributeError.
  store(a.raw(0), RV_STR("constant"), a.raw(2));
  return py::none();
}

RV_MEMBER(genexprmin_dunder_repr, "GenExprMin.__repr__", "(self)", nullptr) {
  py::object argvars = text_of(a.raw(0), RV_STR("argvars"));
  py::object constant = text_of(a.raw(0), RV_STR("constant"));
  return checked(PyUnicode_FromFormat("<pelmora.GenExprMin: (%U), constant=%U>", argvars.ptr(),
                                      constant.ptr()));
}

RV_MEMBER(genexprmin_internal_addAsConstr, "GenExprMin._addAsConstr",
          "(self, model, resvar, name)", nullptr) {
  return post(a, RV_STR("addGenConstrMin"), {RV_STR("argvars"), RV_STR("constant")});
}

RV_MEMBER(genexprnorm_dunder_init, "GenExprNorm.__init__", "(self, argvars, which)", nullptr) {
  store(a.raw(0), RV_STR("argvars"), a.raw(1));
  // The norm selector is stored as given. Any check of its value is left to the call that posts
  // the constraint.
  store(a.raw(0), RV_STR("which"), a.raw(2));
  return py::none();
}

RV_MEMBER(genexprnorm_dunder_repr, "GenExprNorm.__repr__", "(self)", nullptr) {
  // The selector is printed ahead of the operands: which 2 with operands [x] gives
  // <pelmora.GenExprNorm-2: ([x])>, and a float 2.0 would show as 2.0.
  py::object which = text_of(a.raw(0), RV_STR("which"));
  py::object argvars = text_of(a.raw(0), RV_STR("argvars"));
  return checked(PyUnicode_FromFormat("<pelmora.GenExprNorm-%U: (%U)>", which.ptr(),
                                      argvars.ptr()));
}

RV_MEMBER(genexprnorm_internal_addAsConstr, "GenExprNorm._addAsConstr",
          "(self, model, resvar, name)", nullptr) {
  // Here the operands come first and the selector second, the reverse of the order in the repr.
  return post(a, RV_STR("addGenConstrNorm"), {RV_STR("argvars"), RV_STR("which")});
}

}  // namespace
}  // namespace rv
