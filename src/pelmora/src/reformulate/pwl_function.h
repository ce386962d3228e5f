// A piecewise-linear function of one variable given by its breakpoints
// (x non-decreasing; two points with the same x make a jump), extended
// beyond its end points with the slopes of its end pieces. Used where the
// function is stated (piecewise-linear constraints and objectives) and where
// it is evaluated (objective values of a solution).
#pragma once

#include <cstddef>
#include <utility>

namespace pelmora::reformulate {

struct PiecewiseFunction {
  const double* x;
  const double* y;
  size_t n;

  // Slope of the first (last) piece whose end points differ in x; 0 when
  // there is none.
  double left_slope() const;
  double right_slope() const;
  // The value at `at`; at a jump, the smaller of the values there when
  // `sense` is 1 (minimising), the larger when -1. An empty function is 0.
  double value(double at, int sense = 1) const;
  // Smallest and largest value over [lo, up] (infinite ends allowed).
  std::pair<double, double> range(double lo, double up) const;
  // Non-decreasing slopes and no jump (a repeated x with another y).
  bool convex() const;
  bool concave() const;
};

}  // namespace pelmora::reformulate
