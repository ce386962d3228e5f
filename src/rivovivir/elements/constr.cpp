// Constr: the handle of one linear constraint of a model.
#include "elements/attrutil.h"
#include "elements/handle_layout.h"
#include "elements/handle_members.h"
#include "module/registry.h"

namespace rv {
namespace {

// Defines the Python class Constr as a member table, its help texts and thin bodies registered
// under the listed names. A handle carries no constraint data, just its model object and a stored
// position; values are read from and written to the model on demand. Most bodies pass self, often
// with the fixed element kind, to helpers shared with the other handle classes, so behaviour
// common to all kinds is changed there and not here. The text form is the exception: it tells the
// position states apart itself before it asks for the name.
const char* const kConstrDoc =
    "\n"
    "  Pelmora constraint object.\n"
    "\n"
    "  A linear constraint has attributes.  Some of them can be changed, for\n"
    "  example its right-hand side:\n"
    "    constr.rhs = 10.0\n"
    "  while others can only be queried, for example its dual value in the\n"
    "  current solution:\n"
    "    print(constr.pi)\n"
    "\n"
    "  The attributes used most often:\n"
    "    sense: sense of the constraint: '<', '>' or '='\n"
    "    rhs: right-hand side value\n"
    "    constrName: name of the constraint\n"
    "    pi: dual value in the current solution\n"
    "    slack: slack in the current solution\n"
    "\n"
    "  Type help(PMR.attr) for the list of all attributes.\n"
    "\n"
    "  Attribute changes are applied lazily: they show only after the next\n"
    "  call of Model.update() or Model.optimize().\n"
    "  ";

// The names must match the part after "Constr." in the RV_MEMBER bodies below, and an entry marked
// Property has a body that takes self alone. A new member needs both its entry here and its body.
const ClassDef kConstrClass{
    "Constr",
    nullptr,
    {"object"},
    kConstrDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__cindex__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__numrows__"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "index"},
        {Binding::Method, "sameAs"},
    },
    nullptr,
    &kHandleSlots,
};
// Must stay below kConstrClass: statics of one source file are initialised in order of definition,
// and this constructor takes the finished definition.
const ClassRegistration kRegistration(kConstrClass);

const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of this linear constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The current value of the attribute (an int, a float or a\n"
    "      string, depending on the attribute).\n"
    "\n"
    "    EXAMPLE:\n"
    "      constr = model.addConstr(x + y <= 1)\n"
    "      model.optimize()\n"
    "      print(constr.getAttr(\"Slack\"))\n"
    "      print(constr.getAttr(pm.PMR.Attr.Slack))\n"
    "\n"
    "    NOTES:\n"
    "      Reading constr.Slack is a shorter form of the same query.\n"
    "      The value is read from the model at the moment of the call.\n"
    "      An attribute that does not belong to a linear constraint raises an\n"
    "      AttributeError; a linear constraint that has not yet been added to\n"
    "      the model by an update, or that has been removed, raises a\n"
    "      PelmoraError.\n"
    "    ";

const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of this linear constraint.\n"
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
    "      constr = model.addConstr(x + y <= 1)\n"
    "      constr.setAttr(\"RHS\", 2.0)\n"
    "      constr.setAttr(pm.PMR.Attr.RHS, 2.0)\n"
    "\n"
    "    NOTES:\n"
    "      Assigning constr.RHS = 2.0 is a shorter form of the same call.\n"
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
    "      The position of this linear constraint in its model.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      An int:\n"
    "        -2: removed from the model\n"
    "        -1: not in the model (not yet added by an update)\n"
    "        0 or more: the index in the model\n"
    "\n"
    "    EXAMPLE:\n"
    "      constr = model.addConstr(x + y <= 1)\n"
    "      model.update()\n"
    "      print(constr.index)\n"
    "\n"
    "    NOTES:\n"
    "      A linear constraint whose removal awaits the next update still\n"
    "      reports its old index.\n"
    "    ";

const char* const kDoc_sameAs =
    "\n"
    "    ROUTINE:\n"
    "      sameAs(other)\n"
    "\n"
    "    PURPOSE:\n"
    "      Tell whether other refers to the same linear constraint of the same\n"
    "      model as this object.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      other (Constr): The object to compare with.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      True when both refer to the same linear constraint, False\n"
    "      otherwise (also when other is not a Constr object).\n"
    "\n"
    "    EXAMPLE:\n"
    "      constr = model.addConstr(x + y <= 1)\n"
    "      model.update()\n"
    "      print(constr.sameAs(model.getConstrs()[0]))\n"
    "\n"
    "    NOTES:\n"
    "      The == operator compares Constr objects by identity only; this\n"
    "      method compares what they refer to.\n"
    "    ";

// Value 2, which picks the class name "Constr" and the position field "_rowno" in the kind table.
// The unnamed namespace lets the other handle sources use the same constant name for their own
// kind.
constexpr ElementKind kKind = ElementKind::Constr;

// rowno is the position in its stored encoding, so -1 stands for a constraint not yet numbered.
// Handles made from C++ by new_handle get their fields without running this body, so a change to
// what a fresh handle holds has to be made in both places.
RV_MEMBER(constr_dunder_init, "Constr.__init__", "(self, cmodel, rowno)", nullptr) {
  return handle_init(a.raw(0), kKind, a.raw(1), a.raw(2));
}

RV_MEMBER(constr_dunder_dir, "Constr.__dir__", "(self)", nullptr) {
  return handle_dir(a.raw(0), kKind);
}

// Gives the index form of the position, not the raw field: with a removal pending, a stored -7 is
// reported as 4, since -(-7) - 3 = 4, while -1 and -2 come out unchanged.
RV_MEMBER(constr_dunder_cindex, "Constr.__cindex__", "(self)", nullptr) {
  return handle_cindex(a.raw(0), kKind);
}

RV_MEMBER(constr_dunder_repr, "Constr.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  return handle_text_form(self, kKind, [&]() -> py::object {
    // The stored value is needed here, not the decoded index, because decoding would turn a
    // pending removal back into an ordinary index and lose the "(Removed)" mark.
    long s = read_position(self, kKind);
    // This test and the next must come before the name is read: querying an attribute of a
    // constraint that is not yet added, or already removed, raises a PelmoraError, and printing
    // such a handle should give a text instead.
    if (awaiting_update(self, s, "NumConstrs", true)) return py::str("<pelmora.Constr *Awaiting Model Update*>");
    if (s == -2) return py::str("<pelmora.Constr *Removed*>");
    py::object name = handle_attr(self, kKind, RV_STR("ConstrName"));
    // Below -2 the removal is still pending, so the constraint keeps its name until the next
    // update: a stored -3 (index 0) with name c0 gives "<pelmora.Constr c0 (Removed)>", a stored 0
    // gives "<pelmora.Constr c0>".
    return checked(PyUnicode_FromFormat("<pelmora.Constr %S%s>", name.ptr(), s < -2 ? " (Removed)" : ""));
  });
}

// Counts the constraints of the whole model behind the handle; the handle's own position plays no
// part.
RV_MEMBER(constr_dunder_numrows, "Constr.__numrows__", "(self)", nullptr) {
  return checked(PyLong_FromLong(element_count(a.raw(0), "NumConstrs")));
}

RV_MEMBER(constr_internal_typename, "Constr._typename", "(self)", nullptr) {
  return py::str("Constr");
}

// Has to equal ElementKind::Constr, which is written out here as a plain number.
RV_MEMBER(constr_internal_typeenum, "Constr._typeenum", "(self)", nullptr) {
  return py::int_(2);
}

// Python calls this only after ordinary lookup has failed, so names defined on the class, such as
// index or getAttr, never get here.
RV_MEMBER(constr_dunder_getattr, "Constr.__getattr__", "(self, name)", nullptr) {
  return handle_getattr(a.raw(0), kKind, a.raw(1));
}

// Unlike __getattr__, this runs for every assignment made from Python, private fields included.
// C++ code that must avoid it stores through PyObject_GenericSetAttr or the handle's slots.
RV_MEMBER(constr_dunder_setattr, "Constr.__setattr__", "(self, name, value)", nullptr) {
  handle_setattr(a.raw(0), kKind, a.raw(1), a.raw(2));
  return py::none();
}

// Takes no kind: attr_get works out from the object itself whether it has a model or an element
// before it.
RV_MEMBER(constr_getAttr, "Constr.getAttr", "(self, attrname)", kDoc_getAttr) {
  return attr_get(a.raw(0), a.raw(1));
}

RV_MEMBER(constr_setAttr, "Constr.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  attr_set(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

RV_MEMBER(constr_prefetchAttr, "Constr.prefetchAttr", "(self, attrname)", nullptr) {
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

// The public name for what __cindex__ returns; both share one helper so that they cannot drift
// apart.
RV_MEMBER(constr_index, "Constr.index", "(self)", kDoc_index) {
  return handle_cindex(a.raw(0), kKind);
}

// Compares stored positions, not decoded indices, and accepts any object as other; one that is not
// a Constr gives False.
RV_MEMBER(constr_sameAs, "Constr.sameAs", "(self, other)", kDoc_sameAs) {
  return handle_same_as(a.raw(0), kKind, a.raw(1));
}

}  // namespace
}  // namespace rv
