/*
 * Writes y = f(x) as rows over breakpoint weights, ray lengths and piece binaries. set_rays has to
 * run first when x may leave the breakpoints, because it fills in the slopes and reaches that
 * add_lambda_form reads; a zero reach creates no ray. The x and y rows share the same weights and
 * ray columns, which keeps the point on the graph once one piece is chosen.
 */
#include "reformulate/lambda_form.h"

#include <algorithm>
#include <cmath>

#include "reformulate/pwl_function.h"

namespace pelmora::reformulate {

void add_lambda_form(Builder& b, const Owner& owner, const PiecewiseSpec& f, int xcol, int ycol) {
  size_t n = f.x.size();
  std::vector<Terms> covering(n);  // the pieces that may use each breakpoint
  Terms pieces;
  auto piece = [&](const std::string& role) {
    int z = b.add_binary(owner, role);
    pieces.push_back({z, 1.0});
    return z;
  };
  for (size_t k = 0; k + 1 < n; ++k) {
    if (!f.joined[k]) continue;
    int z = piece(cat("seg", k));
    covering[k].push_back({z, 1.0});
    covering[k + 1].push_back({z, 1.0});
  }
  bool left = f.left_reach > 0, right = f.right_reach > 0;
  int zl = left ? piece("left") : -1, zr = right ? piece("right") : -1;
  if (left) covering[0].push_back({zl, 1.0});
  if (right) covering[n - 1].push_back({zr, 1.0});
  // A breakpoint touched by no joined segment and no ray becomes a piece of its own; otherwise its
  // weight would be forced to zero.
  for (size_t k = 0; k < n; ++k)
    if (covering[k].empty()) covering[k].push_back({piece(cat("pt", k)), 1.0});

  Terms weights, xrow{{xcol, 1.0}}, yrow{{ycol, 1.0}};
  for (size_t k = 0; k < n; ++k) {
    int w = b.add_column(owner, cat("w", k), 0.0, 1.0, 'C');
    weights.push_back({w, 1.0});
    xrow.push_back({w, -f.x[k]});
    yrow.push_back({w, -f.y[k]});
    // With a single piece, the "pieces" row already fixes its binary at 1, so linking rows would
    // add nothing.
    if (pieces.size() > 1) {
      Terms use{{w, 1.0}};
      for (const Term& t : covering[k]) use.push_back({t.col, -1.0});
      b.add_row(owner, cat("use", k), use, '<', 0.0);
    }
  }
  if (left) {
    int r = b.add_column(owner, "rayl", 0.0, f.left_reach, 'C');
    // The left ray means x = x0 - r and y = y0 - left_slope * r. From (2, 5) with slope 3, r = 1
    // reaches (1, 2).
    xrow.push_back({r, 1.0});
    yrow.push_back({r, f.left_slope});
    // The ray length is zero unless its binary is chosen, and then goes up to its reach.
    b.add_row(owner, "rayl_on", {{r, 1.0}, {zl, -f.left_reach}}, '<', 0.0);
  }
  if (right) {
    int r = b.add_column(owner, "rayr", 0.0, f.right_reach, 'C');
    xrow.push_back({r, -1.0});
    yrow.push_back({r, -f.right_slope});
    b.add_row(owner, "rayr_on", {{r, 1.0}, {zr, -f.right_reach}}, '<', 0.0);
  }
  b.add_row(owner, "weights", weights, '=', 1.0);
  b.add_row(owner, "pieces", pieces, '=', 1.0);
  b.add_row(owner, "x", xrow, '=', 0.0);
  b.add_row(owner, "y", yrow, '=', 0.0);
}

void set_rays(Builder& b, const Owner& owner, PiecewiseSpec& f, int xcol, int ycol) {
  size_t n = f.x.size();
  double lo = b.bounds.lower(xcol), up = b.bounds.upper(xcol);
  // With y = y_end + slope * (x - x_end), a bound on y bounds the ray where
  // the slope is nonzero.
  auto reach = [&](double x_end, double y_end, double slope, bool left, double xbound) -> double {
    double by_x = left ? x_end - xbound : xbound - x_end;
    if (std::isfinite(by_x)) return by_x;
    double dir = left ? -slope : slope;  // change of y per unit of ray
    double ybound = dir > 0 ? b.bounds.upper(ycol) : b.bounds.lower(ycol);
    // The y bound limits the ray only in the direction in which y moves along it. The clamp covers
    // an end point already at or past that bound.
    if (dir != 0.0 && std::isfinite(ybound)) return std::max((ybound - y_end) / dir, 0.0);
    // No value is returned after this call, so it must not come back.
    b.missing_bound(xcol, !left, owner);
  };
  // The slopes must be set before the reaches, which may be derived from them.
  f.left_slope = PiecewiseFunction{f.x.data(), f.y.data(), n}.left_slope();
  f.right_slope = PiecewiseFunction{f.x.data(), f.y.data(), n}.right_slope();
  f.left_reach = lo < f.x[0] ? reach(f.x[0], f.y[0], f.left_slope, true, lo) : 0.0;
  f.right_reach = up > f.x[n - 1] ? reach(f.x[n - 1], f.y[n - 1], f.right_slope, false, up) : 0.0;
}

}  // namespace pelmora::reformulate
