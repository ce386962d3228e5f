// A point beyond a quadratic constraint (past what it holds to:
// solve::qconstr_excess) brought onto its side by a column of its own: a
// continuous one that meets no other row or constraint and that the
// constraint holds linearly at the point (s of x'Wx <= s z with z as it
// is). No other row or constraint changes; the objective pays back what the
// point gained by leaning on the constraint.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::scip {

class OwnColumns {
 public:
  explicit OwnColumns(const ModelData& d);

  // Moves, within its bounds, one own column of each quadratic constraint
  // that x (the model's columns) breaks beyond its room at `feasibility`,
  // the one whose move costs the objective least, as far as the side asks.
  // Returns whether it moved any.
  bool onto_sides(std::vector<double>& x, double feasibility) const;

 private:
  const ModelData& d_;
  std::vector<std::vector<int>> own_;  // per quadratic constraint, its own columns
};

}  // namespace pelmora::scip
