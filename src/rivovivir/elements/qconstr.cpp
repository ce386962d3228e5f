// QConstr: the handle of one quadratic constraint of a model.
#include "elements/attrutil.h"
#include "elements/handle_layout.h"
#include "elements/handle_members.h"
#include "module/registry.h"

namespace rv {
namespace {

// The attributes named in this text are not class members. Reading qc.QCRHS works because ordinary
// lookup fails and __getattr__ takes over; assigning it goes through __setattr__.
const char* const kQConstrDoc =
    "\n"
    "  Pelmora quadratic constraint object.\n"
    "\n"
    "  A quadratic constraint has attributes.  Some of them can be changed,\n"
    "  for example its right-hand side:\n"
    "    qc.QCRHS = 2.0\n"
    "  while others can only be queried, for example its dual value in the\n"
    "  current solution:\n"
    "    print(qc.QCPi)\n"
    "\n"
    "  The attributes used most often:\n"
    "    QCSense: sense of the constraint: '<', '>' or '='\n"
    "    QCRHS: right-hand side value\n"
    "    QCName: name of the constraint\n"
    "    QCPi: dual value in the current solution (if available)\n"
    "    QCSlack: slack in the current solution\n"
    "\n"
    "  Type help(PMR.attr) for the list of all attributes.\n"
    "\n"
    "  Attribute changes are applied lazily: they show only after the next\n"
    "  call of Model.update() or Model.optimize().\n"
    "  ";

// The class name must be one that kind_name gives: the finish step of kHandleSlots finds the kind
// by comparing names and raises SystemError when none matches. The member names correspond to the
// "QConstr." definitions below.
const ClassDef kQConstrClass{
    "QConstr",
    nullptr,
    {"object"},
    kQConstrDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__cindex__"},
        {Binding::Method, "__repr__"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
    },
    nullptr,
    &kHandleSlots,
};
// Has to follow kQConstrClass, since objects at namespace scope in one source file are initialised
// in the order they are written.
const ClassRegistration kRegistration(kQConstrClass);

const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of this quadratic constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The current value of the attribute (an int, a float or a\n"
    "      string, depending on the attribute).\n"
    "\n"
    "    EXAMPLE:\n"
    "      qc = model.addQConstr(x * x + y * y <= 1)\n"
    "      model.optimize()\n"
    "      print(qc.getAttr(\"QCSlack\"))\n"
    "      print(qc.getAttr(pm.PMR.Attr.QCSlack))\n"
    "\n"
    "    NOTES:\n"
    "      Reading qc.QCSlack is a shorter form of the same query.\n"
    "      The value is read from the model at the moment of the call.\n"
    "      An attribute that does not belong to a quadratic constraint raises an\n"
    "      AttributeError; a quadratic constraint that has not yet been added to\n"
    "      the model by an update, or that has been removed, raises a\n"
    "      PelmoraError.\n"
    "    ";

const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of this quadratic constraint.\n"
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
    "      qc = model.addQConstr(x * x + y * y <= 1)\n"
    "      qc.setAttr(\"QCRHS\", 2.0)\n"
    "      qc.setAttr(pm.PMR.Attr.QCRHS, 2.0)\n"
    "\n"
    "    NOTES:\n"
    "      Assigning qc.QCRHS = 2.0 is a shorter form of the same call.\n"
    "      The change is applied lazily: it shows only after the next\n"
    "      call of Model.update() or Model.optimize().\n"
    "      An attribute that cannot be set raises an AttributeError.\n"
    "    ";

// Selects the position field and the slot layout in the shared helpers. It must agree with the
// class name above: the slot helpers compare the handle's type with the class recorded for this
// kind, and under another kind they would not recognise the handle's slot form.
constexpr ElementKind kKind = ElementKind::QConstr;

// Runs when the class is called from Python. new_slot_handle allocates the instance and fills its
// slots directly, so handles made that way do not pass through here.
RV_MEMBER(qconstr_dunder_init, "QConstr.__init__", "(self, cmodel, qconstrno)", nullptr) {
  return handle_init(a.raw(0), kKind, a.raw(1), a.raw(2));
}

// Listing the names needs the instance dictionary, so a handle in slot form leaves it here.
RV_MEMBER(qconstr_dunder_dir, "QConstr.__dir__", "(self)", nullptr) {
  return handle_dir(a.raw(0), kKind);
}

RV_MEMBER(qconstr_dunder_cindex, "QConstr.__cindex__", "(self)", nullptr) {
  return handle_cindex(a.raw(0), kKind);
}

RV_MEMBER(qconstr_dunder_repr, "QConstr.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // The return type is spelled out because the branches return different types, py::str and
  // py::object, from which a lambda cannot deduce one.
  return handle_text_form(self, kKind, [&]() -> py::object {
    long s = read_position(self, kKind);
    // These two states carry no number, so they are answered before the name is asked for.
    if (s == -1) return py::str("<pelmora.QConstr Not Yet Added>");
    if (s == -2) return py::str("<pelmora.QConstr Deleted>");
    py::object name = handle_attr(self, kKind, RV_STR("QCName"));
    // A position below -2 still reads the name and only adds the mark: -7 gives the name followed
    // by " (Deleted)". If reading the name fails, handle_text_form shows the head and the reason
    // instead.
    return checked(PyUnicode_FromFormat("<pelmora.QConstr %S%s>", name.ptr(), s < -2 ? " (Deleted)" : ""));
  });
}

// Found on the class by ordinary lookup, so reading it does not reach __getattr__.
RV_MEMBER(qconstr_internal_typename, "QConstr._typename", "(self)", nullptr) {
  return py::str("QConstr");
}

RV_MEMBER(qconstr_internal_typeenum, "QConstr._typeenum", "(self)", nullptr) {
  return py::int_(4);
}

RV_MEMBER(qconstr_dunder_getattr, "QConstr.__getattr__", "(self, name)", nullptr) {
  return handle_getattr(a.raw(0), kKind, a.raw(1));
}

// On an instance of the exact class, qc.QCRHS = 2.0 goes straight to attr_set; on a subclass it
// calls setAttr, which may be overridden. qc._tag = 1 stays on the instance.
RV_MEMBER(qconstr_dunder_setattr, "QConstr.__setattr__", "(self, name, value)", nullptr) {
  handle_setattr(a.raw(0), kKind, a.raw(1), a.raw(2));
  return py::none();
}

// Calls attr_get and not handle_getattr, which for a subclass calls getAttr again: a subclass that
// inherits this method would recurse without end. setAttr keeps to attr_set for the same reason.
RV_MEMBER(qconstr_getAttr, "QConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  return attr_get(a.raw(0), a.raw(1));
}

RV_MEMBER(qconstr_setAttr, "QConstr.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  attr_set(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

// Returns None, so the value itself still has to be read through getAttr or the attribute syntax.
RV_MEMBER(qconstr_prefetchAttr, "QConstr.prefetchAttr", "(self, attrname)", nullptr) {
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

}  // namespace
}  // namespace rv
