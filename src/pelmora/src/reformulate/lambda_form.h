// y = f(x) for a piecewise-linear f, stated by convex weights (lambda) on
// the breakpoints and one binary per piece: a piece is a segment between
// neighbouring breakpoints, a breakpoint that stands alone, or a ray that
// continues an end segment beyond the first or last breakpoint. Exactly one
// piece is chosen, and only the weights of its breakpoints may be nonzero.
#pragma once

#include <vector>

#include "reformulate/builder.h"

namespace pelmora::reformulate {

struct PiecewiseSpec {
  std::vector<double> x, y;  // breakpoints, x non-decreasing
  // Per segment k (breakpoints k and k + 1): 1 when f runs along it, 0 when
  // the segment crosses a gap of f's domain.
  std::vector<char> joined;
  // Rays: how far x may go below the first (beyond the last) breakpoint,
  // along the end slope; 0 for none.
  double left_reach = 0.0, right_reach = 0.0;
  double left_slope = 0.0, right_slope = 0.0;
};

void add_lambda_form(Builder& b, const Owner& owner, const PiecewiseSpec& f, int xcol, int ycol);

// The rays a function needs for x in [lo, up]: from x's bounds, or where an
// end is unbounded, from y's bounds through a nonzero end slope; a needed
// ray without a finite reach is refused naming the variable.
void set_rays(Builder& b, const Owner& owner, PiecewiseSpec& f, int xcol, int ycol);

}  // namespace pelmora::reformulate
