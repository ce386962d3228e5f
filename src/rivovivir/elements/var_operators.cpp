// Var operators: arithmetic that builds expressions and comparisons that
// build TempConstr objects.
#include "module/api.h"

namespace rv {
namespace {

RV_MEMBER(var_dunder_le, "Var.__le__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__le__");
}

RV_MEMBER(var_dunder_ge, "Var.__ge__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__ge__");
}

RV_MEMBER(var_dunder_eq, "Var.__eq__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__eq__");
}

RV_MEMBER(var_dunder_ne, "Var.__ne__", "(self, rhs)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__ne__");
}

RV_MEMBER(var_dunder_add, "Var.__add__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__add__");
}

RV_MEMBER(var_dunder_radd, "Var.__radd__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__radd__");
}

RV_MEMBER(var_dunder_iadd, "Var.__iadd__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__iadd__");
}

RV_MEMBER(var_dunder_sub, "Var.__sub__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__sub__");
}

RV_MEMBER(var_dunder_rsub, "Var.__rsub__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__rsub__");
}

RV_MEMBER(var_dunder_isub, "Var.__isub__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__isub__");
}

RV_MEMBER(var_dunder_mul, "Var.__mul__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__mul__");
}

RV_MEMBER(var_dunder_rmul, "Var.__rmul__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__rmul__");
}

RV_MEMBER(var_dunder_imul, "Var.__imul__", "(self, expr)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__imul__");
}

RV_MEMBER(var_dunder_div, "Var.__div__", "(self, constant)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__div__");
}

RV_MEMBER(var_dunder_truediv, "Var.__truediv__", "(self, constant)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__truediv__");
}

RV_MEMBER(var_dunder_neg, "Var.__neg__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__neg__");
}

RV_MEMBER(var_dunder_pow, "Var.__pow__", "(self, exponent)", nullptr) {
  raise(PyExc_NotImplementedError, "Var.__pow__");
}


}  // namespace
}  // namespace rv
