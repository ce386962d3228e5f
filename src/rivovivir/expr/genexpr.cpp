// GenExpr and its six subclasses: general expressions for general constraints.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kGenExprClass{
    "GenExpr",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__ne__"},
        {Binding::Method, "__eq__"},
    },
};
const ClassRegistration kGenExprRegistration(kGenExprClass);

const ClassDef kGenExprAbsClass{
    "GenExprAbs",
    nullptr,
    {"GenExpr"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_addAsConstr"},
    },
};
const ClassRegistration kGenExprAbsRegistration(kGenExprAbsClass);

const ClassDef kGenExprAndClass{
    "GenExprAnd",
    nullptr,
    {"GenExpr"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_addAsConstr"},
    },
};
const ClassRegistration kGenExprAndRegistration(kGenExprAndClass);

const ClassDef kGenExprOrClass{
    "GenExprOr",
    nullptr,
    {"GenExpr"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_addAsConstr"},
    },
};
const ClassRegistration kGenExprOrRegistration(kGenExprOrClass);

const ClassDef kGenExprMaxClass{
    "GenExprMax",
    nullptr,
    {"GenExpr"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_addAsConstr"},
    },
};
const ClassRegistration kGenExprMaxRegistration(kGenExprMaxClass);

const ClassDef kGenExprMinClass{
    "GenExprMin",
    nullptr,
    {"GenExpr"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_addAsConstr"},
    },
};
const ClassRegistration kGenExprMinRegistration(kGenExprMinClass);

const ClassDef kGenExprNormClass{
    "GenExprNorm",
    nullptr,
    {"GenExpr"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_addAsConstr"},
    },
};
const ClassRegistration kGenExprNormRegistration(kGenExprNormClass);

RV_MEMBER(genexpr_dunder_ne, "GenExpr.__ne__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExpr.__ne__");
}

RV_MEMBER(genexpr_dunder_eq, "GenExpr.__eq__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExpr.__eq__");
}

RV_MEMBER(genexprabs_dunder_init, "GenExprAbs.__init__", "(self, argvar)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprAbs.__init__");
}

RV_MEMBER(genexprabs_dunder_repr, "GenExprAbs.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprAbs.__repr__");
}

RV_MEMBER(genexprabs_internal_addAsConstr, "GenExprAbs._addAsConstr", "(self, model, resvar, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprAbs._addAsConstr");
}

RV_MEMBER(genexprand_dunder_init, "GenExprAnd.__init__", "(self, argvars)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprAnd.__init__");
}

RV_MEMBER(genexprand_dunder_repr, "GenExprAnd.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprAnd.__repr__");
}

RV_MEMBER(genexprand_internal_addAsConstr, "GenExprAnd._addAsConstr", "(self, model, resvar, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprAnd._addAsConstr");
}

RV_MEMBER(genexpror_dunder_init, "GenExprOr.__init__", "(self, argvars)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprOr.__init__");
}

RV_MEMBER(genexpror_dunder_repr, "GenExprOr.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprOr.__repr__");
}

RV_MEMBER(genexpror_internal_addAsConstr, "GenExprOr._addAsConstr", "(self, model, resvar, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprOr._addAsConstr");
}

RV_MEMBER(genexprmax_dunder_init, "GenExprMax.__init__", "(self, argvars, constant)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprMax.__init__");
}

RV_MEMBER(genexprmax_dunder_repr, "GenExprMax.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprMax.__repr__");
}

RV_MEMBER(genexprmax_internal_addAsConstr, "GenExprMax._addAsConstr", "(self, model, resvar, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprMax._addAsConstr");
}

RV_MEMBER(genexprmin_dunder_init, "GenExprMin.__init__", "(self, argvars, constant)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprMin.__init__");
}

RV_MEMBER(genexprmin_dunder_repr, "GenExprMin.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprMin.__repr__");
}

RV_MEMBER(genexprmin_internal_addAsConstr, "GenExprMin._addAsConstr", "(self, model, resvar, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprMin._addAsConstr");
}

RV_MEMBER(genexprnorm_dunder_init, "GenExprNorm.__init__", "(self, argvars, which)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprNorm.__init__");
}

RV_MEMBER(genexprnorm_dunder_repr, "GenExprNorm.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprNorm.__repr__");
}

RV_MEMBER(genexprnorm_internal_addAsConstr, "GenExprNorm._addAsConstr", "(self, model, resvar, name)", nullptr) {
  raise(PyExc_NotImplementedError, "GenExprNorm._addAsConstr");
}


}  // namespace
}  // namespace rv
