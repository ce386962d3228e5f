// QConstr: the handle of one quadratic constraint of a model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kQConstrClass{
    "QConstr",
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
const ClassRegistration kRegistration(kQConstrClass);

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

RV_MEMBER(qconstr_dunder_init, "QConstr.__init__", "(self, cmodel, qconstrno)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.__init__");
}

RV_MEMBER(qconstr_dunder_dir, "QConstr.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.__dir__");
}

RV_MEMBER(qconstr_dunder_cindex, "QConstr.__cindex__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.__cindex__");
}

RV_MEMBER(qconstr_dunder_repr, "QConstr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.__repr__");
}

RV_MEMBER(qconstr_internal_typename, "QConstr._typename", "(self)", nullptr) {
  return py::str("QConstr");
}

RV_MEMBER(qconstr_internal_typeenum, "QConstr._typeenum", "(self)", nullptr) {
  return py::int_(4);
}

RV_MEMBER(qconstr_dunder_getattr, "QConstr.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.__getattr__");
}

RV_MEMBER(qconstr_dunder_setattr, "QConstr.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.__setattr__");
}

RV_MEMBER(qconstr_getAttr, "QConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "QConstr.getAttr");
}

RV_MEMBER(qconstr_setAttr, "QConstr.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "QConstr.setAttr");
}

RV_MEMBER(qconstr_prefetchAttr, "QConstr.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "QConstr.prefetchAttr");
}

}  // namespace
}  // namespace rv
