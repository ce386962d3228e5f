/*
 * Evaluates and classifies a piecewise-linear function directly from its breakpoint arrays, which
 * it points into and does not copy. The end slopes feed both value and range, so extrapolation
 * agrees between them. Jumps are handled by looking at each breakpoint with a matching x.
 */
#include "reformulate/pwl_function.h"

#include <algorithm>
#include <cmath>

namespace pelmora::reformulate {

double PiecewiseFunction::left_slope() const {
  // Points sharing the first x are passed over: for (0, 0), (0, 2), (1, 3) the slope is taken from
  // (0, 2) and is 1.
  for (size_t k = 1; k < n; ++k)
    if (x[k] != x[0]) return (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
  return 0.0;
}

double PiecewiseFunction::right_slope() const {
  // For n = 0, n - 1 wraps around to a huge index, and the test on n stops the loop before any
  // access.
  for (size_t k = n - 1; k >= 1 && n > 0; --k)
    if (x[k - 1] != x[n - 1]) return (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
  return 0.0;
}

double PiecewiseFunction::value(double at, int sense) const {
  if (n == 0) return 0.0;
  if (at < x[0]) return y[0] + left_slope() * (at - x[0]);
  if (at > x[n - 1]) return y[n - 1] + right_slope() * (at - x[n - 1]);
  bool found = false;
  double best = 0.0;
  auto take = [&](double v) {
    if (!found || (sense > 0 ? v < best : v > best)) best = v;
    found = true;
  };
  for (size_t k = 0; k < n; ++k) {
    if (x[k] == at) take(y[k]);
    // The strict comparisons leave out zero-width pieces, so the division never sees equal x
    // values.
    if (k + 1 < n && x[k] < at && at < x[k + 1])
      take(y[k] + (y[k + 1] - y[k]) * (at - x[k]) / (x[k + 1] - x[k]));
  }
  return best;
}

std::pair<double, double> PiecewiseFunction::range(double lo, double up) const {
  if (n == 0) return {0.0, 0.0};
  double low = INFINITY, high = -INFINITY;
  auto take = [&](double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  };
  // The extremes lie at the ends of [lo, up] or at breakpoints inside it.
  auto end = [&](double at, double slope, bool left) {
    if (std::isfinite(at)) {
      // Both senses are asked for, so a jump exactly at the end contributes its smallest and its
      // largest value.
      take(value(at, 1));
      take(value(at, -1));
    } else if (slope != 0.0) {
      // Moving left reverses the effect of the slope: y grows towards minus infinity when the
      // slope is negative.
      bool rises = left ? slope < 0 : slope > 0;
      take(rises ? INFINITY : -INFINITY);
    } else {
      take(left ? y[0] : y[n - 1]);
    }
  };
  end(lo, left_slope(), true);
  end(up, right_slope(), false);
  for (size_t k = 0; k < n; ++k)
    if (x[k] >= lo && x[k] <= up) take(y[k]);
  return {low, high};
}

bool PiecewiseFunction::convex() const {
  // Starting from minus infinity lets the first slope pass, so a single piece or fewer counts as
  // convex.
  double last = -INFINITY;
  for (size_t k = 1; k < n; ++k) {
    if (x[k] == x[k - 1]) {
      if (y[k] != y[k - 1]) return false;
      continue;
    }
    double slope = (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
    if (slope < last) return false;
    last = slope;
  }
  return true;
}

bool PiecewiseFunction::concave() const {
  double last = INFINITY;
  for (size_t k = 1; k < n; ++k) {
    if (x[k] == x[k - 1]) {
      if (y[k] != y[k - 1]) return false;
      continue;
    }
    double slope = (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
    if (slope > last) return false;
    last = slope;
  }
  return true;
}

}  // namespace pelmora::reformulate
