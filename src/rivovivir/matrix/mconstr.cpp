// MConstr: an n-dimensional array of linear constraint handles.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kMConstrClass{
    "MConstr",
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
        {Binding::Method, "_numrows"},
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
const ClassRegistration kRegistration(kMConstrClass);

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

RV_MEMBER(mconstr_dunder_init, "MConstr.__init__", "(self, constrarr)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.__init__");
}

RV_MEMBER(mconstr_dunder_dir, "MConstr.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.__dir__");
}

RV_MEMBER(mconstr_dunder_repr, "MConstr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.__repr__");
}

RV_MEMBER(mconstr_dunder_getitem, "MConstr.__getitem__", "(self, obj)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.__getitem__");
}

RV_MEMBER(mconstr_dunder_getattr, "MConstr.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.__getattr__");
}

RV_MEMBER(mconstr_dunder_setattr, "MConstr.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.__setattr__");
}

RV_MEMBER(mconstr_item, "MConstr.item", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.item");
}

RV_MEMBER(mconstr_internal_idxarr, "MConstr._idxarr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr._idxarr");
}

RV_MEMBER(mconstr_internal_numrows, "MConstr._numrows", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr._numrows");
}

RV_MEMBER(mconstr_tolist, "MConstr.tolist", "(self)", kDoc_tolist) {
  raise(PyExc_NotImplementedError, "MConstr.tolist");
}

RV_MEMBER(mconstr_internal_fromlist, "MConstr._fromlist", "(cls, constrlist)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr._fromlist");
}

RV_MEMBER(mconstr_getAttr, "MConstr.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "MConstr.getAttr");
}

RV_MEMBER(mconstr_setAttr, "MConstr.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "MConstr.setAttr");
}

RV_MEMBER(mconstr_prefetchAttr, "MConstr.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "MConstr.prefetchAttr");
}

RV_MEMBER(mconstr_shape, "MConstr.shape", "(self)", kDoc_shape) {
  raise(PyExc_NotImplementedError, "MConstr.shape");
}

RV_MEMBER(mconstr_size, "MConstr.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "MConstr.size");
}

RV_MEMBER(mconstr_ndim, "MConstr.ndim", "(self)", kDoc_ndim) {
  raise(PyExc_NotImplementedError, "MConstr.ndim");
}

RV_MEMBER(mconstr_internal_typename, "MConstr._typename", "(self)", nullptr) {
  return py::str("MConstr");
}

RV_MEMBER(mconstr_internal_typeenum, "MConstr._typeenum", "(self)", nullptr) {
  return py::int_(2);
}

}  // namespace
}  // namespace rv
