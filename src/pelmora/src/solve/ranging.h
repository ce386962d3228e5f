// Sensitivity ranges of the user's columns and rows at the optimal basis a
// HiGHS instance holds, from HiGHS's ranging, in the user's terms: the
// objective coefficient over which the basis stays optimal; the lower and
// upper bound of each column and the right-hand side of each row over which
// it stays feasible. A bound that is not active (a basic column, a bound the
// column is not at) may move towards the solution value up to it, and away
// from it without end; an active one moves as far as HiGHS's ranging allows,
// but never past the opposite bound. Infinite ends are +-PMR_INFINITY. The
// columns and rows of a reformulation (after the user's) never show.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::solve {

class HighsInstance;

struct SensitivityRanges {
  std::vector<double> obj_low, obj_up;  // per column
  std::vector<double> lb_low, lb_up, ub_low, ub_up;
  std::vector<double> rhs_low, rhs_up;  // per row
};

// False when HiGHS cannot range its basis (no optimal basis).
bool sensitivity_ranges(HighsInstance& highs, const ModelData& d, SensitivityRanges& out);

}  // namespace pelmora::solve
