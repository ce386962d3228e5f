#include "solve/qp_dual_proof.h"

#include <cmath>

#include "solve/qp_optimality.h"

namespace pelmora::solve {
namespace {

bool finite(double v) { return v > -1e100 && v < 1e100; }

}  // namespace

bool duals_prove_optimum(const LinearForm& f, const std::vector<double>& x, const std::vector<double>& row_dual,
                         double feasibility, double optimality) {
  int n = f.num_col(), m = f.num_row();
  if (static_cast<int>(x.size()) < n || static_cast<int>(row_dual.size()) < m || !keeps_model(f, x, feasibility, 0.0))
    return false;
  GapMeasure measure = gap_measure(f, x);
  // In the minimised sense: sense * g = A'(sense * y) + d.
  std::vector<double> reduced(n);
  for (int j = 0; j < n; ++j) reduced[j] = f.sense * measure.gradient[j];
  double gap = 0.0;
  for (int i = 0; i < m; ++i) {
    double y = f.sense * row_dual[i];
    if (!std::isfinite(y)) return false;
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
  double limit = optimality * measure.size;
  for (int j = 0; j < n; ++j) {
    double d = reduced[j];
    if (d == 0.0) continue;
    if (!std::isfinite(d)) return false;
    double side = d > 0.0 ? f.col_lower[j] : f.col_upper[j];
    if (!finite(side)) {
      if (std::fabs(d) * measure.reach[j] * kReaches > limit) return false;
      side = d > 0.0 ? x[j] - measure.reach[j] : x[j] + measure.reach[j];
    }
    gap += d * (x[j] - side);
  }
  return gap <= limit;
}

}  // namespace pelmora::solve
