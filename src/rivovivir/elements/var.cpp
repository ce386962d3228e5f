// Var: the handle of one variable of a model.
#include "elements/attrutil.h"
#include "elements/handle_layout.h"
#include "elements/handle_members.h"
#include "module/registry.h"
#include <cxxabi.h>

namespace rv {
namespace {

// Makes the Python class Var from a class definition with its help texts and a set of small member
// functions, most of which pass the object on to shared handle and attribute helpers. The position
// read from the handle decides what a variable can do: zero or more is an index in the model, -1
// means not yet added, -2 removed, and anything lower a removal that awaits the next update.
// Printing is the part worked out here: safe_name turns the position into a name and two flags,
// safe_name_of lets a subclass replace that step, and __repr__ adds the solution value or a
// removal mark.
const char* const kVarDoc =
    "\n"
    "  Pelmora variable object.\n"
    "\n"
    "  A variable has attributes.  Some of them can be changed, for example\n"
    "  its upper bound:\n"
    "    var.ub = 5.0\n"
    "  while others can only be queried, for example its value in the\n"
    "  current solution:\n"
    "    print(var.x)\n"
    "\n"
    "  The attributes used most often:\n"
    "    obj: coefficient in the linear objective\n"
    "    lb: lower bound\n"
    "    ub: upper bound\n"
    "    varName: name of the variable\n"
    "    vType: type of the variable: 'C' continuous, 'B' binary,\n"
    "           'I' integer, 'S' semi-continuous or 'N' semi-integer\n"
    "    x: value in the current solution\n"
    "    rc: reduced cost in the current solution\n"
    "    xn: value in the solution selected by the SolutionNumber parameter\n"
    "\n"
    "  Type help(PMR.attr) for the list of all attributes.\n"
    "\n"
    "  Attribute changes are applied lazily: they show only after the next\n"
    "  call of Model.update() or Model.optimize().\n"
    "  ";

// The names from __le__ to __pow__ have their bodies in var_operators.cpp, the others below.
// Python drops the inherited hash of a class that defines __eq__ without __hash__, so the two
// entries belong together. Property entries are read without a call, as in var.index.
const ClassDef kVarClass{
    "Var",
    nullptr,
    {"object"},
    kVarDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__hash__"},
        {Binding::Method, "__cindex__"},
        {Binding::Method, "_safename"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__numcols__"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "index"},
        {Binding::Method, "sameAs"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
        {Binding::Method, "__add__"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__iadd__"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__isub__"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "__rmul__"},
        {Binding::Method, "__imul__"},
        {Binding::Method, "__div__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "__neg__"},
        {Binding::Method, "__pow__"},
    },
    nullptr,
    &kHandleSlots,
};
// Built during static initialization. kVarClass must stay above it, because objects of one source
// file are initialized in the order of their definitions.
const ClassRegistration kRegistration(kVarClass);

const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of this variable.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The current value of the attribute (an int, a float or a\n"
    "      string, depending on the attribute).\n"
    "\n"
    "    EXAMPLE:\n"
    "      var = model.addVar(name=\"x\")\n"
    "      model.optimize()\n"
    "      print(var.getAttr(\"X\"))\n"
    "      print(var.getAttr(pm.PMR.Attr.X))\n"
    "\n"
    "    NOTES:\n"
    "      Reading var.X is a shorter form of the same query.\n"
    "      The value is read from the model at the moment of the call.\n"
    "      An attribute that does not belong to a variable raises an\n"
    "      AttributeError; a variable that has not yet been added to\n"
    "      the model by an update, or that has been removed, raises a\n"
    "      PelmoraError.\n"
    "    ";

const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of this variable.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute.\n"
    "      newval (int, float or string): New value; its type must\n"
    "        suit the type of the attribute.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      var = model.addVar(name=\"x\")\n"
    "      var.setAttr(\"UB\", 10.0)\n"
    "      var.setAttr(pm.PMR.Attr.UB, 10.0)\n"
    "\n"
    "    NOTES:\n"
    "      Assigning var.UB = 10.0 is a shorter form of the same call.\n"
    "      The change is applied lazily: it shows only after the next\n"
    "      call of Model.update() or Model.optimize().\n"
    "      An attribute that cannot be set raises an AttributeError.\n"
    "    ";

const char* const kDoc_index =
    "\n"
    "    PROPERTY:\n"
    "      index\n"
    "\n"
    "    PURPOSE:\n"
    "      The position of this variable in its model.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      An int:\n"
    "        -2: removed from the model\n"
    "        -1: not in the model (not yet added by an update)\n"
    "        0 or more: the index in the model\n"
    "\n"
    "    EXAMPLE:\n"
    "      var = model.addVar(name=\"x\")\n"
    "      model.update()\n"
    "      print(var.index)\n"
    "\n"
    "    NOTES:\n"
    "      A variable whose removal awaits the next update still\n"
    "      reports its old index.\n"
    "    ";

const char* const kDoc_sameAs =
    "\n"
    "    ROUTINE:\n"
    "      sameAs(other)\n"
    "\n"
    "    PURPOSE:\n"
    "      Tell whether other refers to the same variable of the same\n"
    "      model as this object.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      other (Var): The object to compare with.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      True when both refer to the same variable, False\n"
    "      otherwise (also when other is not a Var object).\n"
    "\n"
    "    EXAMPLE:\n"
    "      var = model.addVar(name=\"x\")\n"
    "      model.update()\n"
    "      print(var.sameAs(model.getVars()[0]))\n"
    "\n"
    "    NOTES:\n"
    "      Compare variables with this method: the == operator builds a\n"
    "      constraint instead.\n"
    "    ";

constexpr ElementKind kKind = ElementKind::Var;

// Compares the exact type, so an instance of a subclass gives false and takes the slower route in
// safe_name_of.
bool is_plain_var(PyObject* self) {
  return reinterpret_cast<PyObject*>(Py_TYPE(self)) == handle_class(kKind);
}

// (name, awaiting, removed): how a variable is printed, here and inside
// expressions.
struct SafeName {
  py::object name;
  // The two flags together tell four states apart: both false is a variable in the model, awaiting
  // alone is one not yet added, removed alone is one that is gone, and both true is a removal that
  // the next update will carry out.
  bool awaiting;
  bool removed;
};

// Rules out the states without a readable name first, and only then asks the model for VarName. An
// error from that last read goes to the caller.
SafeName safe_name(PyObject* self) {
  long s = read_position(self, kKind);
  // A count the library refuses (the model is being solved on another
  // thread) is no sign of a variable awaiting the update.
  if (awaiting_update(self, s, "NumVars", true)) return {py::str("*Awaiting Model Update*"), true, false};
  // Tests for exactly -2: lower positions are pending removals, which still have a name to read.
  if (s == -2) return {py::str("*Removed*"), false, true};
  // A pending removal still reads its name at the old index.
  py::object name = handle_attr(self, kKind, RV_STR("VarName"));
  // A position of 4 gives false for both flags, and -5 gives true for both.
  return {std::move(name), s < -2, s < -2};
}

// A plain Var takes the direct C++ route. Other objects are asked through their Python method
// _safename, so an override in a subclass decides how the variable is printed.
SafeName safe_name_of(PyObject* self) {
  if (is_plain_var(self)) return safe_name(self);
  py::object t = checked(PyObject_CallMethodNoArgs(self, RV_STR("_safename")));
  // An override may return anything, and the PyTuple_GET_ITEM calls below check neither type nor
  // bounds, so the shape is settled here.
  if (!PyTuple_Check(t.ptr()) || PyTuple_GET_SIZE(t.ptr()) != 3)
    raise(PyExc_TypeError, "_safename() must return a (name, awaiting, removed) tuple");
  // The flags may be any Python objects. Their truth test can itself raise and then gives -1,
  // which has to be caught before the value is compared with 1.
  int awaiting = PyObject_IsTrue(PyTuple_GET_ITEM(t.ptr(), 1));
  check(awaiting);
  int removed = PyObject_IsTrue(PyTuple_GET_ITEM(t.ptr(), 2));
  check(removed);
  // The tuple only lends its items, so the name takes a reference of its own before t is released.
  return {py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(t.ptr(), 0)), awaiting == 1,
          removed == 1};
}

// " (value <X>)" when the model has a solution; empty when there is none
// or the value cannot be read.
py::object value_part(PyObject* self) {
  try {
    // The count is asked first, so X is read only when there is a solution to read it from.
    if (element_count(self, "SolCount") <= 0) return py::str("");
    py::object x = handle_attr(self, kKind, RV_STR("X"));
    return checked(PyUnicode_FromFormat(" (value %S)", x.ptr()));
  } catch (const abi::__forced_unwind&) {
    // With glibc, pthread_exit and thread cancellation unwind the stack through this exception.
    // Swallowing it in the catch-all below would abort the process.
    throw;
  } catch (...) {
    // A Python error left pending while a normal result is returned would surface later as a
    // SystemError.
    PyErr_Clear();
    return py::str("");
  }
}

RV_MEMBER(var_dunder_init, "Var.__init__", "(self, cmodel, colno)", nullptr) {
  return handle_init(a.raw(0), kKind, a.raw(1), a.raw(2));
}

RV_MEMBER(var_dunder_dir, "Var.__dir__", "(self)", nullptr) {
  return handle_dir(a.raw(0), kKind);
}

// The hash is the index itself, so two handles at the same position hash alike. States without a
// settled index raise instead.
RV_MEMBER(var_dunder_hash, "Var.__hash__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  long s = read_position(self, kKind);
  // The test below lets -1 through, so a variable not yet added has to be stopped here.
  if (awaiting_update(self, s, "NumVars"))
    throw PelmoraException(0, "Variable has not yet been added to the model");
  // Covers pending removals as well as finished ones: at -5 safe_name can still read a name, but
  // hashing is refused.
  if (s < -1) throw PelmoraException(0, "Variable was removed from the model");
  return checked(PyLong_FromLong(s));
}

RV_MEMBER(var_dunder_cindex, "Var.__cindex__", "(self)", nullptr) {
  return handle_cindex(a.raw(0), kKind);
}

// Must call safe_name and not safe_name_of: for a subclass that inherits this method, the latter
// would call _safename again without end.
RV_MEMBER(var_internal_safename, "Var._safename", "(self)", nullptr) {
  SafeName n = safe_name(a.raw(0));
  return py::make_tuple(n.name, py::bool_(n.awaiting), py::bool_(n.removed));
}

RV_MEMBER(var_dunder_repr, "Var.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  return handle_text_form(self, kKind, [&]() -> py::object {
    SafeName n = safe_name_of(self);
    py::object empty = py::str("");
    // A subclass may put any object in the name slot. Formatting turns it into a str, which %U
    // requires.
    py::object name = checked(PyObject_Format(n.name.ptr(), empty.ptr()));
    // When just one flag is set the name stands alone, since safe_name then supplies a placeholder
    // text. With equal flags a tail follows: a variable x at 2.5 prints as "<pelmora.Var x (value
    // 2.5)>", and one awaiting removal as "<pelmora.Var x (Removed)>".
    if (n.awaiting != n.removed) return checked(PyUnicode_FromFormat("<pelmora.Var %U>", name.ptr()));
    py::object tail = n.removed ? py::str(" (Removed)") : value_part(self);
    return checked(PyUnicode_FromFormat("<pelmora.Var %U%U>", name.ptr(), tail.ptr()));
  });
}

// Counts the variables of the whole model this handle belongs to, not anything about the variable
// itself.
RV_MEMBER(var_dunder_numcols, "Var.__numcols__", "(self)", nullptr) {
  return checked(PyLong_FromLong(element_count(a.raw(0), "NumVars")));
}

RV_MEMBER(var_internal_typename, "Var._typename", "(self)", nullptr) {
  return py::str("Var");
}

RV_MEMBER(var_internal_typeenum, "Var._typeenum", "(self)", nullptr) {
  return py::int_(1);
}

RV_MEMBER(var_dunder_getattr, "Var.__getattr__", "(self, name)", nullptr) {
  return handle_getattr(a.raw(0), kKind, a.raw(1));
}

RV_MEMBER(var_dunder_setattr, "Var.__setattr__", "(self, name, value)", nullptr) {
  handle_setattr(a.raw(0), kKind, a.raw(1), a.raw(2));
  return py::none();
}

// Goes straight to attr_get, without the element kind that the dotted form var.X passes to
// handle_getattr.
RV_MEMBER(var_getAttr, "Var.getAttr", "(self, attrname)", kDoc_getAttr) {
  return attr_get(a.raw(0), a.raw(1));
}

RV_MEMBER(var_setAttr, "Var.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  attr_set(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

// Returns None, so a caller still has to fetch the value with a separate read.
RV_MEMBER(var_prefetchAttr, "Var.prefetchAttr", "(self, attrname)", nullptr) {
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

// Gives the same result as __cindex__, in the form of a property.
RV_MEMBER(var_index, "Var.index", "(self)", kDoc_index) {
  return handle_cindex(a.raw(0), kKind);
}

// The other object is passed on unchecked, which leaves objects that are not a Var to
// handle_same_as.
RV_MEMBER(var_sameAs, "Var.sameAs", "(self, other)", kDoc_sameAs) {
  return handle_same_as(a.raw(0), kKind, a.raw(1));
}

}  // namespace
}  // namespace rv
