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
  // The same with the continuous columns that meet no linear row, SOS or
  // general constraint, though they meet other quadratic constraints (s of
  // s^2 <= x and x^2 <= s t), each moved exactly onto the side of the
  // constraint it breaks (a root of that constraint along it), in a few
  // sweeps over the constraints, each move's effect on the others mended by
  // the next. Returns whether it moved any.
  bool onto_sides_in_sweeps(std::vector<double>& x, double feasibility) const;

 private:
  // How far x is beyond quadratic constraint i in units of what it holds to.
  double excess(const std::vector<double>& x, int i, double feasibility) const;
  // Moves one of `columns` onto the side of quadratic constraint i (a root
  // of it along the column, within the column's bounds), the one that
  // leaves the other constraints least beyond their sides where `others`,
  // then costs the objective least. Returns whether it moved one.
  bool move_onto_side(std::vector<double>& x, int i, const std::vector<int>& columns, double feasibility,
                      bool others) const;

  const ModelData& d_;
  std::vector<std::vector<int>> own_;  // per quadratic constraint, its own columns
  std::vector<std::vector<int>> free_;  // per quadratic constraint, its columns in no linear row
};

}  // namespace pelmora::scip
