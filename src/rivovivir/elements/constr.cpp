// Constr: the handle of one linear constraint of a model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kConstrClass{
    "Constr",
    nullptr,
    {"object"},
    nullptr,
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
};
const ClassRegistration kRegistration(kConstrClass);

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

// TODO(doc)
const char* const kDoc_index = nullptr;

// TODO(doc)
const char* const kDoc_sameAs = nullptr;

RV_MEMBER(constr_dunder_init, "Constr.__init__", "(self, cmodel, rowno)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__init__");
}

RV_MEMBER(constr_dunder_dir, "Constr.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__dir__");
}

RV_MEMBER(constr_dunder_cindex, "Constr.__cindex__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__cindex__");
}

RV_MEMBER(constr_dunder_repr, "Constr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__repr__");
}

RV_MEMBER(constr_dunder_numrows, "Constr.__numrows__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__numrows__");
}

RV_MEMBER(constr_internal_typename, "Constr._typename", "(self)", nullptr) {
  return py::str("Constr");
}

RV_MEMBER(constr_internal_typeenum, "Constr._typeenum", "(self)", nullptr) {
  return py::int_(2);
}

RV_MEMBER(constr_dunder_getattr, "Constr.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__getattr__");
}

RV_MEMBER(constr_dunder_setattr, "Constr.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.__setattr__");
}

RV_MEMBER(constr_getAttr, "Constr.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "Constr.getAttr");
}

RV_MEMBER(constr_setAttr, "Constr.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "Constr.setAttr");
}

RV_MEMBER(constr_prefetchAttr, "Constr.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "Constr.prefetchAttr");
}

RV_MEMBER(constr_index, "Constr.index", "(self)", kDoc_index) {
  raise(PyExc_NotImplementedError, "Constr.index");
}

RV_MEMBER(constr_sameAs, "Constr.sameAs", "(self, other)", kDoc_sameAs) {
  raise(PyExc_NotImplementedError, "Constr.sameAs");
}

}  // namespace
}  // namespace rv
