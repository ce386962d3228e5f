// Column: the coefficients of one variable in a set of linear constraints.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kColumnClass{
    "Column",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_normalize"},
        {Binding::Method, "addTerms"},
        {Binding::Method, "size"},
        {Binding::Method, "getCoeff"},
        {Binding::Method, "getConstr"},
        {Binding::Method, "remove"},
        {Binding::Method, "clear"},
        {Binding::Method, "copy"},
    },
};
const ClassRegistration kRegistration(kColumnClass);

// TODO(doc)
const char* const kDoc_addTerms = nullptr;

// TODO(doc)
const char* const kDoc_size = nullptr;

// TODO(doc)
const char* const kDoc_getCoeff = nullptr;

// TODO(doc)
const char* const kDoc_getConstr = nullptr;

// TODO(doc)
const char* const kDoc_remove = nullptr;

// TODO(doc)
const char* const kDoc_clear = nullptr;

// TODO(doc)
const char* const kDoc_copy = nullptr;

RV_MEMBER(column_dunder_init, "Column.__init__", "(self, coeffs=None, constrs=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Column.__init__");
}

RV_MEMBER(column_dunder_repr, "Column.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Column.__repr__");
}

RV_MEMBER(column_internal_normalize, "Column._normalize", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Column._normalize");
}

RV_MEMBER(column_addTerms, "Column.addTerms", "(self, coeffs, constrs)", kDoc_addTerms) {
  raise(PyExc_NotImplementedError, "Column.addTerms");
}

RV_MEMBER(column_size, "Column.size", "(self)", kDoc_size) {
  raise(PyExc_NotImplementedError, "Column.size");
}

RV_MEMBER(column_getCoeff, "Column.getCoeff", "(self, i)", kDoc_getCoeff) {
  raise(PyExc_NotImplementedError, "Column.getCoeff");
}

RV_MEMBER(column_getConstr, "Column.getConstr", "(self, i)", kDoc_getConstr) {
  raise(PyExc_NotImplementedError, "Column.getConstr");
}

RV_MEMBER(column_remove, "Column.remove", "(self, which)", kDoc_remove) {
  raise(PyExc_NotImplementedError, "Column.remove");
}

RV_MEMBER(column_clear, "Column.clear", "(self)", kDoc_clear) {
  raise(PyExc_NotImplementedError, "Column.clear");
}

RV_MEMBER(column_copy, "Column.copy", "(self)", kDoc_copy) {
  raise(PyExc_NotImplementedError, "Column.copy");
}

}  // namespace
}  // namespace rv
