// MVar: an n-dimensional array of variable handles.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kMVarClass{
    "MVar",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Value, "__array_priority__", "100"},
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "copy"},
        {Binding::Method, "tolist"},
        {Binding::Static, "fromlist"},
        {Binding::Static, "fromvar"},
        {Binding::Method, "transpose"},
        {Binding::Property, "T"},
        {Binding::Method, "reshape"},
        {Binding::Method, "__getitem__"},
        {Binding::Method, "item"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "__mul__"},
        {Binding::Method, "__pow__"},
        {Binding::Method, "__matmul__"},
        {Binding::Method, "__add__"},
        {Binding::Method, "__radd__"},
        {Binding::Method, "__sub__"},
        {Binding::Method, "__rsub__"},
        {Binding::Method, "__rmul__"},
        {Binding::Method, "__rmatmul__"},
        {Binding::Method, "__neg__"},
        {Binding::Method, "__pos__"},
        {Binding::Method, "__truediv__"},
        {Binding::Method, "_squeeze"},
        {Binding::Method, "_toexpr"},
        {Binding::Method, "_idxarr"},
        {Binding::Method, "sum"},
        {Binding::Method, "diagonal"},
        {Binding::Method, "_indexed_data"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Property, "shape"},
        {Binding::Property, "ndim"},
        {Binding::Property, "size"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__ne__"},
    },
};
const ClassRegistration kRegistration(kMVarClass);

// TODO(doc)
const char* const kDoc_copy = nullptr;

// TODO(doc)
const char* const kDoc_tolist = nullptr;

// TODO(doc)
const char* const kDoc_fromlist = nullptr;

// TODO(doc)
const char* const kDoc_fromvar = nullptr;

// TODO(doc)
const char* const kDoc_transpose = nullptr;

// TODO(doc)
const char* const kDoc_T = nullptr;

// TODO(doc)
const char* const kDoc_reshape = nullptr;

// TODO(doc)
const char* const kDoc_item = nullptr;

// TODO(doc)
const char* const kDoc_sum = nullptr;

// TODO(doc)
const char* const kDoc_diagonal = nullptr;

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

// TODO(doc)
const char* const kDoc_shape = nullptr;

// TODO(doc)
const char* const kDoc_ndim = nullptr;

// TODO(doc)
const char* const kDoc_size = nullptr;

RV_MEMBER(mvar_dunder_init, "MVar.__init__", "(self, arr)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__init__");
}

RV_MEMBER(mvar_dunder_dir, "MVar.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__dir__");
}

RV_MEMBER(mvar_dunder_repr, "MVar.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__repr__");
}

RV_MEMBER(mvar_copy, "MVar.copy", "(self)", kDoc_copy) {
  raise(PyExc_NotImplementedError, "MVar.copy");
}

RV_MEMBER(mvar_tolist, "MVar.tolist", "(self)", kDoc_tolist) {
  raise(PyExc_NotImplementedError, "MVar.tolist");
}

RV_MEMBER(mvar_fromlist, "MVar.fromlist", "(varlist)", kDoc_fromlist) {
  raise(PyExc_NotImplementedError, "MVar.fromlist");
}

RV_MEMBER(mvar_fromvar, "MVar.fromvar", "(var)", kDoc_fromvar) {
  raise(PyExc_NotImplementedError, "MVar.fromvar");
}

RV_MEMBER(mvar_transpose, "MVar.transpose", "(self)", kDoc_transpose) {
  raise(PyExc_NotImplementedError, "MVar.transpose");
}

RV_MEMBER(mvar_T, "MVar.T", "(self)", kDoc_T) {
  raise(PyExc_NotImplementedError, "MVar.T");
}

RV_MEMBER(mvar_reshape, "MVar.reshape", "(self, *shape, order='C')", kDoc_reshape) {
  raise(PyExc_NotImplementedError, "MVar.reshape");
}

RV_MEMBER(mvar_dunder_getitem, "MVar.__getitem__", "(self, obj)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__getitem__");
}

RV_MEMBER(mvar_item, "MVar.item", "(self)", kDoc_item) {
  raise(PyExc_NotImplementedError, "MVar.item");
}

RV_MEMBER(mvar_internal_typename, "MVar._typename", "(self)", nullptr) {
  return py::str("MVar");
}

RV_MEMBER(mvar_internal_typeenum, "MVar._typeenum", "(self)", nullptr) {
  return py::int_(1);
}

RV_MEMBER(mvar_dunder_getattr, "MVar.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__getattr__");
}

RV_MEMBER(mvar_dunder_setattr, "MVar.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__setattr__");
}

RV_MEMBER(mvar_dunder_mul, "MVar.__mul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__mul__");
}

RV_MEMBER(mvar_dunder_pow, "MVar.__pow__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__pow__");
}

RV_MEMBER(mvar_dunder_matmul, "MVar.__matmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__matmul__");
}

RV_MEMBER(mvar_dunder_add, "MVar.__add__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__add__");
}

RV_MEMBER(mvar_dunder_radd, "MVar.__radd__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__radd__");
}

RV_MEMBER(mvar_dunder_sub, "MVar.__sub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__sub__");
}

RV_MEMBER(mvar_dunder_rsub, "MVar.__rsub__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__rsub__");
}

RV_MEMBER(mvar_dunder_rmul, "MVar.__rmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__rmul__");
}

RV_MEMBER(mvar_dunder_rmatmul, "MVar.__rmatmul__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__rmatmul__");
}

RV_MEMBER(mvar_dunder_neg, "MVar.__neg__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__neg__");
}

RV_MEMBER(mvar_dunder_pos, "MVar.__pos__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__pos__");
}

RV_MEMBER(mvar_dunder_truediv, "MVar.__truediv__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__truediv__");
}

RV_MEMBER(mvar_internal_squeeze, "MVar._squeeze", "(self, axis=None)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._squeeze");
}

RV_MEMBER(mvar_internal_toexpr, "MVar._toexpr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._toexpr");
}

RV_MEMBER(mvar_internal_idxarr, "MVar._idxarr", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._idxarr");
}

RV_MEMBER(mvar_sum, "MVar.sum", "(self, axis=None)", kDoc_sum) {
  raise(PyExc_NotImplementedError, "MVar.sum");
}

RV_MEMBER(mvar_diagonal, "MVar.diagonal", "(self, offset=0, axis1=0, axis2=1)", kDoc_diagonal) {
  raise(PyExc_NotImplementedError, "MVar.diagonal");
}

RV_MEMBER(mvar_internal_indexed_data, "MVar._indexed_data", "(self, a, dtype)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar._indexed_data");
}

RV_MEMBER(mvar_getAttr, "MVar.getAttr", "(self, attrname)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "MVar.getAttr");
}

RV_MEMBER(mvar_setAttr, "MVar.setAttr", "(self, attrname, value)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "MVar.setAttr");
}

RV_MEMBER(mvar_prefetchAttr, "MVar.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.prefetchAttr");
}

RV_MEMBER(mvar_shape, "MVar.shape", "(self)", kDoc_shape) {
  raise(PyExc_NotImplementedError, "MVar.shape");
}

RV_MEMBER(mvar_ndim, "MVar.ndim", "(self)", kDoc_ndim) {
  raise(PyExc_NotImplementedError, "MVar.ndim");
}

RV_MEMBER(mvar_size, "MVar.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "MVar.size");
}

RV_MEMBER(mvar_dunder_le, "MVar.__le__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__le__");
}

RV_MEMBER(mvar_dunder_ge, "MVar.__ge__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__ge__");
}

RV_MEMBER(mvar_dunder_eq, "MVar.__eq__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__eq__");
}

RV_MEMBER(mvar_dunder_ne, "MVar.__ne__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "MVar.__ne__");
}

}  // namespace
}  // namespace rv
