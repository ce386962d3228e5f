// SOS: the handle of one SOS constraint of a model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kSOSClass{
    "SOS",
    nullptr,
    {"object"},
    nullptr,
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
};
const ClassRegistration kRegistration(kSOSClass);

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

RV_MEMBER(sos_dunder_init, "SOS.__init__", "(self, cmodel, sosno)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.__init__");
}

RV_MEMBER(sos_dunder_dir, "SOS.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.__dir__");
}

RV_MEMBER(sos_dunder_cindex, "SOS.__cindex__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.__cindex__");
}

RV_MEMBER(sos_dunder_repr, "SOS.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.__repr__");
}

RV_MEMBER(sos_internal_typename, "SOS._typename", "(self)", nullptr) {
  return py::str("SOS");
}

RV_MEMBER(sos_internal_typeenum, "SOS._typeenum", "(self)", nullptr) {
  return py::int_(3);
}

RV_MEMBER(sos_dunder_getattr, "SOS.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.__getattr__");
}

RV_MEMBER(sos_dunder_setattr, "SOS.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.__setattr__");
}

RV_MEMBER(sos_getAttr, "SOS.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "SOS.getAttr");
}

RV_MEMBER(sos_setAttr, "SOS.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "SOS.setAttr");
}

RV_MEMBER(sos_prefetchAttr, "SOS.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "SOS.prefetchAttr");
}

}  // namespace
}  // namespace rv
