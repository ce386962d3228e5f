// GenConstr: the handle of one general constraint of a model.
#include "elements/attrutil.h"
#include "elements/handle_layout.h"
#include "elements/handle_members.h"
#include "module/registry.h"

namespace rv {
namespace {

// Defines the Python class GenConstr the same way as the other element handles: a member table,
// help texts and short bodies that forward to shared helpers. A handle holds its model object and
// a stored position, and attribute values pass between Python and the model at the time of each
// call. The bodies that need to know the element type hand over one fixed kind, while the explicit
// attribute calls let the helper find it from the object. No body here keeps state or interprets a
// position itself.
const char* const kGenConstrDoc =
    "\n"
    "  Pelmora GenConstr object.\n"
    "\n"
    "  A general constraint has attributes.  Some of them can be changed,\n"
    "  for example its name:\n"
    "    gc.GenConstrName = \"maxcon\"\n"
    "  while others can only be queried, for example its type:\n"
    "    print(gc.GenConstrType)\n"
    "\n"
    "  Some attributes, such as FuncPieces, concern function constraints\n"
    "  only.\n"
    "\n"
    "  Type help(PMR.attr) for the list of all attributes.\n"
    "\n"
    "  Attribute changes are applied lazily: they show only after the next\n"
    "  call of Model.update() or Model.optimize().\n"
    "  ";

// The names must match the part after "GenConstr." in the bodies below. There is no index entry,
// so gc.index is not found by ordinary lookup and reaches __getattr__ as an attribute name; the
// position is available through __cindex__.
const ClassDef kGenConstrClass{
    "GenConstr",
    nullptr,
    {"object"},
    kGenConstrDoc,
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
// Takes the definition above by reference to a finished object, so the two must keep this order:
// statics in one source file are initialised from top to bottom.
const ClassRegistration kRegistration(kGenConstrClass);

const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of this general constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The current value of the attribute (an int, a float or a\n"
    "      string, depending on the attribute).\n"
    "\n"
    "    EXAMPLE:\n"
    "      gc = model.addGenConstrMax(z, [x, y])\n"
    "      model.update()\n"
    "      print(gc.getAttr(\"GenConstrType\"))\n"
    "      print(gc.getAttr(pm.PMR.Attr.GenConstrType))\n"
    "\n"
    "    NOTES:\n"
    "      Reading gc.GenConstrType is a shorter form of the same query.\n"
    "      The value is read from the model at the moment of the call.\n"
    "      An attribute that does not belong to a general constraint raises an\n"
    "      AttributeError; a general constraint that has not yet been added to\n"
    "      the model by an update, or that has been removed, raises a\n"
    "      PelmoraError.\n"
    "    ";

const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of this general constraint.\n"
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
    "      gc = model.addGenConstrMax(z, [x, y])\n"
    "      gc.setAttr(\"GenConstrName\", \"zmax\")\n"
    "      gc.setAttr(pm.PMR.Attr.GenConstrName, \"zmax\")\n"
    "\n"
    "    NOTES:\n"
    "      Assigning gc.GenConstrName = \"zmax\" is a shorter form of the same call.\n"
    "      The change is applied lazily: it shows only after the next\n"
    "      call of Model.update() or Model.optimize().\n"
    "      An attribute that cannot be set raises an AttributeError.\n"
    "    ";

// Value 5, the last entry of the kind table, which supplies the class name "GenConstr" and the
// position field "_genconstrno".
constexpr ElementKind kKind = ElementKind::GenConstr;

// genconstrno is stored in the encoding shared by all handles: 0 or more is an index, -1 not yet
// numbered, -2 removed, and -p-3 a pending removal of index p, so -5 means index 2.
RV_MEMBER(genconstr_dunder_init, "GenConstr.__init__", "(self, cmodel, genconstrno)", nullptr) {
  return handle_init(a.raw(0), kKind, a.raw(1), a.raw(2));
}

RV_MEMBER(genconstr_dunder_dir, "GenConstr.__dir__", "(self)", nullptr) {
  return handle_dir(a.raw(0), kKind);
}

RV_MEMBER(genconstr_dunder_cindex, "GenConstr.__cindex__", "(self)", nullptr) {
  return handle_cindex(a.raw(0), kKind);
}

// Passes no attribute name, unlike the Constr text form, which looks up ConstrName and builds its
// text in its own callback.
RV_MEMBER(genconstr_dunder_repr, "GenConstr.__repr__", "(self)", nullptr) {
  return index_text_form(a.raw(0), kKind);
}

RV_MEMBER(genconstr_internal_typename, "GenConstr._typename", "(self)", nullptr) {
  return py::str("GenConstr");
}

// Must stay equal to ElementKind::GenConstr, since the number is written out and not derived from
// kKind.
RV_MEMBER(genconstr_internal_typeenum, "GenConstr._typeenum", "(self)", nullptr) {
  return py::int_(5);
}

// Reached only for names that neither the instance nor the class provides, so the methods listed
// in the class definition take precedence over model attributes.
RV_MEMBER(genconstr_dunder_getattr, "GenConstr.__getattr__", "(self, name)", nullptr) {
  return handle_getattr(a.raw(0), kKind, a.raw(1));
}

// Runs for every assignment from Python. One that changes the stored position must also advance
// the position count, because remembered index lists are trusted while that count stands still.
RV_MEMBER(genconstr_dunder_setattr, "GenConstr.__setattr__", "(self, name, value)", nullptr) {
  handle_setattr(a.raw(0), kKind, a.raw(1), a.raw(2));
  return py::none();
}

RV_MEMBER(genconstr_getAttr, "GenConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  return attr_get(a.raw(0), a.raw(1));
}

// attr_set returns nothing, so a refused write can be reported only by an exception; None
// therefore means the call was accepted, though the new value shows only after the next update or
// optimize.
RV_MEMBER(genconstr_setAttr, "GenConstr.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  attr_set(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

// Returns None and not a value; the attribute itself is still read through getAttr or gc.<name>.
RV_MEMBER(genconstr_prefetchAttr, "GenConstr.prefetchAttr", "(self, attrname)", nullptr) {
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

}  // namespace
}  // namespace rv
