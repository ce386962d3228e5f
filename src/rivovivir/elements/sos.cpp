// SOS: the handle of one SOS constraint of a model.
#include "elements/attrutil.h"
#include "elements/handle_layout.h"
#include "elements/handle_members.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kSOSDoc =
    "\n"
    "  Pelmora SOS object.\n"
    "\n"
    "  The attribute used most often is IISSOS: once an IIS has been\n"
    "  computed, it tells whether this SOS constraint is part of it.\n"
    "    print(sos.IISSOS)\n"
    "  ";

// "SOS" must match a name given by kind_name, or the finish step of kHandleSlots raises
// SystemError. That step also refuses to set up the same kind twice unless forget_handle_classes
// has cleared the first class.
const ClassDef kSOSClass{
    "SOS",
    nullptr,
    {"object"},
    kSOSDoc,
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
// Takes the definition above, which must therefore be initialised first; the order within the file
// ensures it.
const ClassRegistration kRegistration(kSOSClass);

const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of this SOS constraint.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The current value of the attribute (an int, a float or a\n"
    "      string, depending on the attribute).\n"
    "\n"
    "    EXAMPLE:\n"
    "      sos = model.addSOS(pm.PMR.SOS_TYPE1, [x, y])\n"
    "      model.computeIIS()\n"
    "      print(sos.getAttr(\"IISSOS\"))\n"
    "      print(sos.getAttr(pm.PMR.Attr.IISSOS))\n"
    "\n"
    "    NOTES:\n"
    "      Reading sos.IISSOS is a shorter form of the same query.\n"
    "      The value is read from the model at the moment of the call.\n"
    "      An attribute that does not belong to an SOS constraint raises an\n"
    "      AttributeError; an SOS constraint that has not yet been added to\n"
    "      the model by an update, or that has been removed, raises a\n"
    "      PelmoraError.\n"
    "    ";

const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of this SOS constraint.\n"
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
    "      sos = model.addSOS(pm.PMR.SOS_TYPE1, [x, y])\n"
    "      sos.setAttr(\"IISSOSForce\", 1)\n"
    "      sos.setAttr(pm.PMR.Attr.IISSOSForce, 1)\n"
    "\n"
    "    NOTES:\n"
    "      Assigning sos.IISSOSForce = 1 is a shorter form of the same call.\n"
    "      The change is applied lazily: it shows only after the next\n"
    "      call of Model.update() or Model.optimize().\n"
    "      An attribute that cannot be set raises an AttributeError.\n"
    "    ";

// Handed to each shared helper in place of a class of its own. The position field's name and the
// slot offsets follow from it, so it has to name the same kind as the class definition.
constexpr ElementKind kKind = ElementKind::SOS;

// The sosno argument lands in the field that position_field names for this kind. Both values pass
// through __setattr__, so a subclass that overrides it sees them.
RV_MEMBER(sos_dunder_init, "SOS.__init__", "(self, cmodel, sosno)", nullptr) {
  return handle_init(a.raw(0), kKind, a.raw(1), a.raw(2));
}

RV_MEMBER(sos_dunder_dir, "SOS.__dir__", "(self)", nullptr) {
  return handle_dir(a.raw(0), kKind);
}

// Works from the stored position alone, with no attribute name involved.
RV_MEMBER(sos_dunder_cindex, "SOS.__cindex__", "(self)", nullptr) {
  return handle_cindex(a.raw(0), kKind);
}

// Shows the number and reads no name from the library, unlike the text form of a quadratic
// constraint. A position of 4 or more is printed as it stands even while the update is pending,
// since only -1 gives the awaiting text.
RV_MEMBER(sos_dunder_repr, "SOS.__repr__", "(self)", nullptr) {
  return index_text_form(a.raw(0), kKind);
}

RV_MEMBER(sos_internal_typename, "SOS._typename", "(self)", nullptr) {
  return py::str("SOS");
}

RV_MEMBER(sos_internal_typeenum, "SOS._typeenum", "(self)", nullptr) {
  return py::int_(3);
}

// Python calls this only after ordinary lookup has failed, so methods, properties and stored
// fields do not arrive here, while sos.IISSOS does. Names such as __deepcopy__ are turned away
// with AttributeError before the library is asked.
RV_MEMBER(sos_dunder_getattr, "SOS.__getattr__", "(self, name)", nullptr) {
  return handle_getattr(a.raw(0), kKind, a.raw(1));
}

// An underscore name that no slot can take, such as sos._tag, moves the handle to dictionary form
// for the rest of its life.
RV_MEMBER(sos_dunder_setattr, "SOS.__setattr__", "(self, name, value)", nullptr) {
  handle_setattr(a.raw(0), kKind, a.raw(1), a.raw(2));
  return py::none();
}

// The end point for subclasses: handle_getattr calls getAttr on them, so this must go to attr_get
// directly or the two would call each other for ever.
RV_MEMBER(sos_getAttr, "SOS.getAttr", "(self, attrname)", kDoc_getAttr) {
  return attr_get(a.raw(0), a.raw(1));
}

// Reached from handle_setattr for subclasses, and therefore bound to attr_set for the same reason.
RV_MEMBER(sos_setAttr, "SOS.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  attr_set(a.raw(0), a.raw(1), a.raw(2));
  return py::none();
}

RV_MEMBER(sos_prefetchAttr, "SOS.prefetchAttr", "(self, attrname)", nullptr) {
  attr_prefetch(a.raw(0), a.raw(1));
  return py::none();
}

}  // namespace
}  // namespace rv
