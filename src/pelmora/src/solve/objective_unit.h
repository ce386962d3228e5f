// The unit of the objective in the cutting-plane loop (convex/lifting.h)
// kept near the size of the objective: HiGHS's tolerances on the pieces, the
// epigraph and their cuts, and on the costs, are absolute, so in a unit of
// the objective's size they are relative to it, whether the objective is
// 1e-6 or 1e10 and whatever its weights. HiGHS's objective is the model's
// divided by the unit: the costs and the offset are, and the epigraph (the
// quadratic part in the unit) costs 1. The unit starts at 1 and follows the
// objective's values as the loop finds them; HiGHS's costs, and the columns
// and rows that hold the pieces, are rescaled with it. It rises to carry the
// cuts made so far; a cut whose numbers would leave what HiGHS takes in the
// new unit (one made far from where the loop now works) is dropped: its row
// is freed.
#pragma once

#include <vector>

#include "callback/submissions.h"
#include "convex/approximation.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {

class ObjectiveUnit {
 public:
  // `cost`: the compiled model's costs; `smallest`: the least unit.
  ObjectiveUnit(convex::Approximation& approximation, const std::vector<double>& cost, double smallest);

  // HiGHS's objective value times this is the model's.
  double scale() const { return row_ < 0 ? linear_unit_ : approx_.unit(row_); }
  // A linear objective (one not approximated) has a fixed unit, a power of 2
  // that brings costs all far below 1 (or all above) to 1, so that HiGHS's
  // dual tolerance stays a share of them: the compiled costs and offset are
  // divided by it. Not for several objectives (their levels hand HiGHS
  // costs of their own).
  void scale_linear_objective(std::vector<double>& cost, double& offset);

  // Notes the HiGHS rows from `first` on that hold the objective's pieces or epigraph.
  void added_rows(const std::vector<callback::UserRow>& rows, int first);
  // Rescales to an objective of size `size` at v (all compiled columns), if
  // the unit is far from it, v's values with it. Returns the factor by which
  // the unit grew (1: unchanged), for convert().
  double follow(HighsInstance& highs, std::vector<double>& v, double size);
  // Puts a point's values of the objective's columns into a unit `factor`
  // times larger.
  void convert(std::vector<double>& point, double factor) const;

 private:
  convex::Approximation& approx_;
  int row_ = -1;                     // the objective's convex row, or -1
  double smallest_;  // the least unit
  double largest_cost_ = 0.0;  // of the model's costs, other than the epigraph's
  double linear_unit_ = 1.0;   // see scale_linear_objective
  std::vector<char> marked_;         // per compiled column: a piece of the objective or its epigraph
  struct HeldRow {
    int row;      // HiGHS's
    double need;  // the least unit that keeps its numbers within what HiGHS takes
    double most;  // the largest one
  };
  std::vector<int> columns_;  // those columns
  std::vector<HeldRow> rows_;  // the rows that hold them
};

}  // namespace pelmora::solve
