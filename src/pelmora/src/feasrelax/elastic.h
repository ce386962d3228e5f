// The elastic form of a model: artificial columns that let the chosen variable
// bounds and linear rows be violated, and the penalty on their use.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::feasrelax {

// Per-element penalties (null: none of that kind may be violated); a penalty
// of PMR_INFINITY or more forbids violating that bound or row.
struct Penalties {
  const double* lb = nullptr;
  const double* ub = nullptr;
  const double* rhs = nullptr;
};

// How a violation is charged.
enum class Measure { Sum = 0, SumOfSquares = 1, Count = 2 };

// The penalty: sum of coef * col (Sum, Count) or of coef * col^2 (SumOfSquares).
struct PenaltyExpression {
  std::vector<int> col;
  std::vector<double> coef;
  bool squared = false;
};

// Adds to `d` (objective untouched):
// - a relaxed lower bound l of x: x + a >= l, with the bound itself dropped
//   (an upper bound u alike: x - a <= u);
// - a relaxed row: +a on a row that may be raised (>=, =, the lower side of a
//   range), -a on one that may be lowered (<=, =, the upper side);
// - for Count, a binary z per artificial a and the indicator z = 0 -> a <= 0,
//   with a capped at the largest violation it can need, or at big_m
//   (feasrelax/violation_caps.h).
// Artificial columns are continuous and nonnegative. Returns the penalty.
PenaltyExpression add_elastic(ModelData& d, const Penalties& p, Measure measure, double big_m);

// Replaces every objective of `d` by minimising the penalty.
void minimize_penalty(ModelData& d, const PenaltyExpression& penalty);

// Adds the row (or, for squares, the quadratic constraint) penalty <= limit.
void limit_penalty(ModelData& d, const PenaltyExpression& penalty, double limit);

}  // namespace pelmora::feasrelax
