// MLinExpr unary operators and the comparisons that make constraints under
// construction.
#include "matrix/mlinexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"

namespace rv {
namespace {

// Forwards the unary operators and comparisons of MLinExpr to shared code: plus becomes a copy,
// minus a multiplication, and the three supported comparisons go to lin::temp_constr with both
// operands in written order and the name of their sense.
RV_MEMBER(mlinexpr_dunder_pos, "MLinExpr.__pos__", "(self)", nullptr) {
  return copy_of(a.raw(0));
}

RV_MEMBER(mlinexpr_dunder_neg, "MLinExpr.__neg__", "(self)", nullptr) {
  py::object minus_one = new_float(-1.0);
  return checked(PyNumber_Multiply(a.raw(0), minus_one.ptr()));
}

RV_MEMBER(mlinexpr_dunder_le, "MLinExpr.__le__", "(self, rhs)", nullptr) {
  return lin::temp_constr(a.raw(0), RV_STR("LESS_EQUAL"), a.raw(1));
}

RV_MEMBER(mlinexpr_dunder_ge, "MLinExpr.__ge__", "(self, rhs)", nullptr) {
  return lin::temp_constr(a.raw(0), RV_STR("GREATER_EQUAL"), a.raw(1));
}

RV_MEMBER(mlinexpr_dunder_eq, "MLinExpr.__eq__", "(self, rhs)", nullptr) {
  return lin::temp_constr(a.raw(0), RV_STR("EQUAL"), a.raw(1));
}

// Throws whatever the operand is, so `!=` cannot fall back to Python's default, which would answer
// with a plain bool.
RV_MEMBER(mlinexpr_dunder_ne, "MLinExpr.__ne__", "(self, rhs)", nullptr) {
  throw PelmoraException(0, "Inequality constraints not supported");
}

}  // namespace
}  // namespace rv
