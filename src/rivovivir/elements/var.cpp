// Var: the handle of one variable of a model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kVarClass{
    "Var",
    nullptr,
    {"object"},
    nullptr,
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
};
const ClassRegistration kRegistration(kVarClass);

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

// TODO(doc)
const char* const kDoc_index = nullptr;

// TODO(doc)
const char* const kDoc_sameAs = nullptr;

RV_MEMBER(var_dunder_init, "Var.__init__", "(self, cmodel, colno)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__init__");
}

RV_MEMBER(var_dunder_dir, "Var.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__dir__");
}

RV_MEMBER(var_dunder_hash, "Var.__hash__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__hash__");
}

RV_MEMBER(var_dunder_cindex, "Var.__cindex__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__cindex__");
}

RV_MEMBER(var_internal_safename, "Var._safename", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var._safename");
}

RV_MEMBER(var_dunder_repr, "Var.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__repr__");
}

RV_MEMBER(var_dunder_numcols, "Var.__numcols__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__numcols__");
}

RV_MEMBER(var_internal_typename, "Var._typename", "(self)", nullptr) {
  return py::str("Var");
}

RV_MEMBER(var_internal_typeenum, "Var._typeenum", "(self)", nullptr) {
  return py::int_(1);
}

RV_MEMBER(var_dunder_getattr, "Var.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__getattr__");
}

RV_MEMBER(var_dunder_setattr, "Var.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__setattr__");
}

RV_MEMBER(var_getAttr, "Var.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "Var.getAttr");
}

RV_MEMBER(var_setAttr, "Var.setAttr", "(self, attrname, newval)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "Var.setAttr");
}

RV_MEMBER(var_prefetchAttr, "Var.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.prefetchAttr");
}

RV_MEMBER(var_index, "Var.index", "(self)", kDoc_index) {
  raise(PyExc_NotImplementedError, "Var.index");
}

RV_MEMBER(var_sameAs, "Var.sameAs", "(self, other)", kDoc_sameAs) {
  raise(PyExc_NotImplementedError, "Var.sameAs");
}

}  // namespace
}  // namespace rv
