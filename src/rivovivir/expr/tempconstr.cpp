// TempConstr: a constraint built by comparison operators, not yet added to a model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kTempConstrClass{
    "TempConstr",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__rshift__"},
        {Binding::Method, "__le__"},
        {Binding::Method, "__ge__"},
        {Binding::Method, "__bool__"},
        {Binding::Method, "__nonzero__"},
    },
};
const ClassRegistration kRegistration(kTempConstrClass);

RV_MEMBER(tempconstr_dunder_init, "TempConstr.__init__", "(self, lhs, sense, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__init__");
}

RV_MEMBER(tempconstr_dunder_repr, "TempConstr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__repr__");
}

RV_MEMBER(tempconstr_dunder_rshift, "TempConstr.__rshift__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__rshift__");
}

RV_MEMBER(tempconstr_dunder_le, "TempConstr.__le__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__le__");
}

RV_MEMBER(tempconstr_dunder_ge, "TempConstr.__ge__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__ge__");
}

RV_MEMBER(tempconstr_dunder_bool, "TempConstr.__bool__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__bool__");
}

RV_MEMBER(tempconstr_dunder_nonzero, "TempConstr.__nonzero__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "TempConstr.__nonzero__");
}

}  // namespace
}  // namespace rv
