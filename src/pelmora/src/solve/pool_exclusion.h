// The assignments of the integer variables that a search for a pool of
// solutions has found, cut off HiGHS's model so that its next run finds a
// solution that differs from each of them in at least one integer variable.
//
// A variable whose value v lies at a bound of its domain differs by its
// distance from that bound (x - lower or upper - x, at least 1 when x != v),
// so binaries need nothing more. A general integer strictly inside its bounds
// gets two binaries, one that forces x <= v - 1 and one that forces
// x >= v + 1, through rows whose big-M comes from the variable's finite
// bounds. The row of an assignment asks its differences to add up to 1.
//
// The same comparison tells which solutions the pool lists once: two points
// are one solution when the compared variables take the same values.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::solve {

class HighsInstance;
struct CompiledModel;

class PoolExclusions {
 public:
  // Compares the model's binary, integer and semi-integer variables that can
  // take more than one value and whose PoolIgnore is 0.
  PoolExclusions(const ModelData& d, const CompiledModel& c);
  // The same, with the columns' bounds `lower` and `upper` (infinite beyond
  // PMR_INFINITY) in place of a compiled model's.
  PoolExclusions(const ModelData& d, const std::vector<double>& lower, const std::vector<double>& upper);

  // A compared variable: its column and the integer bounds of its domain
  // (a semi-integer's include 0).
  struct Compared {
    int column;
    double lower, upper;
  };
  // The compared variables, in the order of key().
  const std::vector<Compared>& compared() const { return compared_; }

  // Refuses (PMR_ERROR_NOT_SUPPORTED) a compared general integer without
  // finite bounds: a value inside them could not be cut off.
  void require_finite_bounds(const ModelData& d) const;

  // What tells solutions apart: the compared variables' values of x, rounded.
  std::vector<double> key(const double* x) const;

  // Whether x and y are one solution of the pool: the compared variables
  // take the same values, or, when no variable is compared (a MIP whose
  // integer variables are all ignored, or that has none), every variable
  // whose PoolIgnore is 0 is within `tolerance` of its other value (relative
  // to magnitudes above 1).
  bool same_solution(const double* x, const double* y, double tolerance) const;

  // Whether `key` can be cut off: a general integer inside its bounds needs
  // them finite.
  bool can_exclude(const std::vector<double>& key) const;

  // Cuts off the assignment `key` in `highs`; the binaries it adds are
  // appended to `columns`, which mirrors HiGHS's columns. False (and nothing
  // added) when no variable is compared: every solution has that key.
  bool exclude(const std::vector<double>& key, HighsInstance& highs, CompiledModel& columns);

 private:
  std::vector<Compared> compared_;
  std::vector<int> noticed_;  // the variables whose PoolIgnore is 0, when none is compared
};

}  // namespace pelmora::solve
