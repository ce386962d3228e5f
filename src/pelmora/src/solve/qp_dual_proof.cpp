#include "solve/qp_dual_proof.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solve/qp_optimality.h"

namespace pelmora::solve {
namespace {

bool finite(double v) { return v > -1e100 && v < 1e100; }

constexpr double kRefused = std::numeric_limits<double>::infinity();

// sense * Q_jj for each column of f whose Hessian terms are its square
// alone, else 0.
std::vector<double> own_curvature(const LinearForm& f) {
  int n = f.num_col();
  std::vector<double> q(n, 0.0);
  if (f.hessian_start.empty()) return q;
  std::vector<char> crossed(n, 0);
  for (int j = 0; j < n; ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
      int i = f.hessian_index[e];
      if (i == j) q[j] += f.sense * f.hessian_value[e];
      else if (f.hessian_value[e] != 0.0) crossed[i] = crossed[j] = 1;
    }
  for (int j = 0; j < n; ++j)
    if (crossed[j] || !(q[j] > 0.0)) q[j] = 0.0;
  return q;
}

// The gap the multipliers `row_dual` (empty: all 0) bound at x, or kRefused
// where a column's slope along a side it lacks is too steep for its reach.
double dual_gap(const LinearForm& f, const std::vector<double>& x, const GapMeasure& measure,
                const std::vector<double>& curvature, const std::vector<double>& row_dual, double limit) {
  int n = f.num_col();
  // In the minimised sense: sense * g = A'(sense * y) + d.
  std::vector<double> reduced(n);
  for (int j = 0; j < n; ++j) reduced[j] = f.sense * measure.gradient[j];
  double gap = 0.0;
  for (int i = 0; i < static_cast<int>(row_dual.size()); ++i) {
    double y = f.sense * row_dual[i];
    if (!std::isfinite(y)) return kRefused;
    double side = y > 0.0 ? f.row_lower[i] : f.row_upper[i];
    // Any multipliers bound the linear model: one that points to a side the
    // row lacks (noise of a row that is not active) is taken as 0.
    if (y == 0.0 || !finite(side)) continue;
    double activity = 0.0;
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) {
      activity += f.value[e] * x[f.index[e]];
      reduced[f.index[e]] -= f.value[e] * y;
    }
    gap += y * (activity - side);
  }
  for (int j = 0; j < n; ++j) {
    double d = reduced[j];
    if (d == 0.0) continue;
    if (!std::isfinite(d)) return kRefused;
    double q = curvature[j];
    if (q > 0.0) {
      // A column of its own in Q: the objective grows by d u + q u^2 / 2
      // along it (beyond the rows' part), whose least value within its
      // bounds is the bound; a residual's noise counts squared.
      double u = -d / q;
      if (finite(f.col_lower[j])) u = std::max(u, f.col_lower[j] - x[j]);
      if (finite(f.col_upper[j])) u = std::min(u, f.col_upper[j] - x[j]);
      gap -= d * u + 0.5 * q * u * u;
      continue;
    }
    double side = d > 0.0 ? f.col_lower[j] : f.col_upper[j];
    if (!finite(side)) {
      if (std::fabs(d) * measure.reach[j] * kReaches > limit) return kRefused;
      side = d > 0.0 ? x[j] - measure.reach[j] : x[j] + measure.reach[j];
    }
    gap += d * (x[j] - side);
  }
  return gap;
}

}  // namespace

bool duals_prove_optimum(const LinearForm& f, const std::vector<double>& x, const std::vector<double>& row_dual,
                         double feasibility, double optimality) {
  int n = f.num_col(), m = f.num_row();
  if (static_cast<int>(x.size()) < n || static_cast<int>(row_dual.size()) < m || !keeps_model(f, x, feasibility, 0.0))
    return false;
  GapMeasure measure = gap_measure(f, x);
  double limit = optimality * measure.size;
  std::vector<double> curvature = own_curvature(f);
  if (dual_gap(f, x, measure, curvature, {row_dual.begin(), row_dual.begin() + m}, limit) <= limit) return true;
  // Where the optimum is the objective's own least value (a least-squares
  // fit without residual) the gradient vanishes there, and the duals of
  // dependent rows are arbitrary: their noise, over a free column's reach,
  // may outweigh a gap that multipliers all 0 bound.
  return dual_gap(f, x, measure, curvature, {}, limit) <= limit;
}

}  // namespace pelmora::solve
