// MQuadExpr comparisons, which build constraints (expression minus right
// side, compared with zero), and the unary signs.
#include "matrix/mquadexpr_support.h"

#include "expr/expr_support.h"
#include "expr/linexpr_api.h"

namespace rv {
namespace mq {
namespace {

// The comparison yields a constraint object instead of a truth value; the three operators below
// differ only in the sense name they pass.
py::object constraint(Args a, PyObject* sense_name) { return lin::temp_constr(a.raw(0), sense_name, a.raw(1)); }

RV_MEMBER(mquadexpr_dunder_le, "MQuadExpr.__le__", "(self, rhs)", nullptr) {
  return constraint(a, RV_STR("LESS_EQUAL"));
}

RV_MEMBER(mquadexpr_dunder_ge, "MQuadExpr.__ge__", "(self, rhs)", nullptr) {
  return constraint(a, RV_STR("GREATER_EQUAL"));
}

// Because == builds a constraint, it cannot be used to test whether two expressions are the same.
RV_MEMBER(mquadexpr_dunder_eq, "MQuadExpr.__eq__", "(self, rhs)", nullptr) {
  return constraint(a, RV_STR("EQUAL"));
}

RV_MEMBER(mquadexpr_dunder_ne, "MQuadExpr.__ne__", "(self, rhs)", nullptr) {
  // The right side is never examined, so != raises for every operand.
  throw PelmoraException(0, "Inequality constraints not supported");
}

// A copy is returned so that changing +e in place leaves e alone.
RV_MEMBER(mquadexpr_dunder_pos, "MQuadExpr.__pos__", "(self)", nullptr) { return copy(a.raw(0)); }

RV_MEMBER(mquadexpr_dunder_neg, "MQuadExpr.__neg__", "(self)", nullptr) {
  return checked(PyNumber_Multiply(a.raw(0), minus_one_float()));
}

}  // namespace
}  // namespace mq
}  // namespace rv
