// MQConstr: an n-dimensional array of quadratic constraint handles.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kMQConstrClass{
    "MQConstr",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "item"},
        {Binding::Method, "_idxarr"},
        {Binding::Method, "_numqconstrs"},
        {Binding::Method, "tolist"},
        {Binding::ClassMethod, "_fromlist"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "shape"},
        {Binding::Property, "size"},
        {Binding::Property, "ndim"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
    },
};
const ClassRegistration kRegistration(kMQConstrClass);

// TODO(doc)
const char* const kDoc_tolist = nullptr;

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

// TODO(doc)
const char* const kDoc_shape = nullptr;

// TODO(doc)
const char* const kDoc_size = nullptr;

// TODO(doc)
const char* const kDoc_ndim = nullptr;

RV_MEMBER(mqconstr_dunder_init, "MQConstr.__init__", "(self, qconstrarr)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.__init__");
}

RV_MEMBER(mqconstr_dunder_dir, "MQConstr.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.__dir__");
}

RV_MEMBER(mqconstr_dunder_repr, "MQConstr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.__repr__");
}

RV_MEMBER(mqconstr_dunder_getitem, "MQConstr.__getitem__", "(self, obj)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.__getitem__");
}

RV_MEMBER(mqconstr_dunder_getattr, "MQConstr.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.__getattr__");
}

RV_MEMBER(mqconstr_dunder_setattr, "MQConstr.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.__setattr__");
}

RV_MEMBER(mqconstr_item, "MQConstr.item", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.item");
}

RV_MEMBER(mqconstr_internal_idxarr, "MQConstr._idxarr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr._idxarr");
}

RV_MEMBER(mqconstr_internal_numqconstrs, "MQConstr._numqconstrs", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr._numqconstrs");
}

RV_MEMBER(mqconstr_tolist, "MQConstr.tolist", "(self)", kDoc_tolist) {
  raise(PyExc_NotImplementedError, "MQConstr.tolist");
}

RV_MEMBER(mqconstr_internal_fromlist, "MQConstr._fromlist", "(cls, qconstrlist)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr._fromlist");
}

RV_MEMBER(mqconstr_getAttr, "MQConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "MQConstr.getAttr");
}

RV_MEMBER(mqconstr_setAttr, "MQConstr.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "MQConstr.setAttr");
}

RV_MEMBER(mqconstr_prefetchAttr, "MQConstr.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "MQConstr.prefetchAttr");
}

RV_MEMBER(mqconstr_shape, "MQConstr.shape", "(self)", kDoc_shape) {
  raise(PyExc_NotImplementedError, "MQConstr.shape");
}

RV_MEMBER(mqconstr_size, "MQConstr.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "MQConstr.size");
}

RV_MEMBER(mqconstr_ndim, "MQConstr.ndim", "(self)", kDoc_ndim) {
  raise(PyExc_NotImplementedError, "MQConstr.ndim");
}

RV_MEMBER(mqconstr_internal_typename, "MQConstr._typename", "(self)", nullptr) {
  return py::str("MQConstr");
}

RV_MEMBER(mqconstr_internal_typeenum, "MQConstr._typeenum", "(self)", nullptr) {
  return py::int_(4);
}

}  // namespace
}  // namespace rv
