// GenConstr: the handle of one general constraint of a model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kGenConstrClass{
    "GenConstr",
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
const ClassRegistration kRegistration(kGenConstrClass);

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

RV_MEMBER(genconstr_dunder_init, "GenConstr.__init__", "(self, cmodel, genconstrno)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.__init__");
}

RV_MEMBER(genconstr_dunder_dir, "GenConstr.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.__dir__");
}

RV_MEMBER(genconstr_dunder_cindex, "GenConstr.__cindex__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.__cindex__");
}

RV_MEMBER(genconstr_dunder_repr, "GenConstr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.__repr__");
}

RV_MEMBER(genconstr_internal_typename, "GenConstr._typename", "(self)", nullptr) {
  return py::str("GenConstr");
}

RV_MEMBER(genconstr_internal_typeenum, "GenConstr._typeenum", "(self)", nullptr) {
  return py::int_(5);
}

RV_MEMBER(genconstr_dunder_getattr, "GenConstr.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.__getattr__");
}

RV_MEMBER(genconstr_dunder_setattr, "GenConstr.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.__setattr__");
}

RV_MEMBER(genconstr_getAttr, "GenConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "GenConstr.getAttr");
}

RV_MEMBER(genconstr_setAttr, "GenConstr.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "GenConstr.setAttr");
}

RV_MEMBER(genconstr_prefetchAttr, "GenConstr.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "GenConstr.prefetchAttr");
}

}  // namespace
}  // namespace rv
