#include "solve/qp_optimality.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_c.h"
#include "solve/highs_options.h"
#include "solve/run_aside.h"

namespace pelmora::solve {
namespace {

// The share of the objective's terms with every column at its reach that
// the size of the objective at x is at least.
constexpr double kSpreadShare = 1e-3;
// A row's side below this share of the model's largest counts as 0 for the
// sizes of its columns.
constexpr double kNegligibleSide = 1e-12;

bool finite(double v) { return v > -1e100 && v < 1e100; }

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

// The linear model of a check solved beside the run (solve/run_aside.h):
// its status, its least value of g'w (costs scaled by `factor`, undone
// here), its point and reduced costs, and its row duals.
struct LinearAnswer {
  int status = kHighsModelStatusUnknown;
  double lowest = 0.0;
  std::vector<double> w, d, y;
};

LinearAnswer solve_linear(Session& s, const LinearForm& linear, double factor,
                          const std::function<RunLimits()>& options, const std::vector<int>& objectives) {
  LinearAnswer a;
  a.w.resize(linear.num_col() + 1);
  a.d.resize(linear.num_col() + 1);
  a.y.resize(linear.num_row() + 1);
  std::vector<double> activity(linear.num_row() + 1);
  bool read = false;
  a.status = run_aside(s, linear, options, objectives, false, [&](HighsInstance& h, int) {
    a.lowest = Highs_getObjectiveValue(h.get()) / factor;
    read = Highs_getSolution(h.get(), a.w.data(), a.d.data(), activity.data(), a.y.data()) != kHighsStatusError;
  });
  if (!read && a.status == kHighsModelStatusOptimal) a.status = kHighsModelStatusUnknown;
  return a;
}

}  // namespace

std::vector<double> column_sizes(const LinearForm& f) {
  int n = f.num_col();
  std::vector<double> bound(n, 0.0), through_rows(n, 0.0);
  for (int j = 0; j < n; ++j) {
    if (finite(f.col_lower[j])) bound[j] = std::fabs(f.col_lower[j]);
    if (finite(f.col_upper[j])) bound[j] = std::max(bound[j], std::fabs(f.col_upper[j]));
  }
  // A side this far below the largest of the model's is rounding left in
  // the data (2e-16 where 0 was meant): it gives its columns no size. (As a
  // size, it let the linear model of the check below reach 1e-14 past a
  // point, and so pass a point 7 % above the optimum.)
  double largest_side = 0.0;
  for (int i = 0; i < f.num_row(); ++i)
    for (double side : {f.row_lower[i], f.row_upper[i]})
      if (finite(side)) largest_side = std::max(largest_side, std::fabs(side));
  auto size_of = [&](double side) {
    return finite(side) && std::fabs(side) > kNegligibleSide * largest_side ? std::fabs(side) : 0.0;
  };
  for (int i = 0; i < f.num_row(); ++i) {
    // The size of the row's activity: its largest finite side, or the sizes
    // of the terms of its bounded columns summed.
    double side = std::max(size_of(f.row_lower[i]), size_of(f.row_upper[i])), terms = 0.0;
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) terms += std::fabs(f.value[e]) * bound[f.index[e]];
    side = std::max(side, terms);
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) {
      int j = f.index[e];
      if (f.value[e] != 0.0) through_rows[j] = std::max(through_rows[j], side / std::fabs(f.value[e]));
    }
  }
  for (int j = 0; j < n; ++j)
    if (bound[j] == 0.0) bound[j] = std::isfinite(through_rows[j]) ? through_rows[j] : 0.0;
  return bound;
}

namespace {

// f's objective at x, for curvature = Q x.
double objective_with(const LinearForm& f, const std::vector<double>& x, const std::vector<double>& curvature) {
  double value = f.offset;
  for (int j = 0; j < f.num_col(); ++j) value += (f.cost[j] + 0.5 * curvature[j]) * x[j];
  return value;
}

}  // namespace

double objective_at(const LinearForm& f, const std::vector<double>& x) {
  return objective_with(f, x, hessian_times(f, x));
}

GapMeasure gap_measure(const LinearForm& f, const std::vector<double>& x) {
  int n = f.num_col();
  GapMeasure m;
  // How far each column reaches, for the size of the objective's terms and
  // the sides a column lacks: the larger of |x_j| and its size (1 where both are 0).
  std::vector<double> curvature = hessian_times(f, x), diagonal(n, 0.0);
  m.reach = column_sizes(f);
  for (int j = 0; j < n; ++j) {
    m.reach[j] = std::max(m.reach[j], std::fabs(x[j]));
    if (!(m.reach[j] > 0.0)) m.reach[j] = 1.0;
  }
  for (int j = 0; j < n && !f.hessian_start.empty(); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e)
      if (f.hessian_index[e] == j) diagonal[j] += f.hessian_value[e];
  // g'x; the size of the objective's terms at x, and where each column is
  // at its reach.
  double terms = 0.0, spread = 0.0;
  m.gradient.resize(n);
  for (int j = 0; j < n; ++j) {
    m.gradient[j] = f.cost[j] + curvature[j];
    m.slope += m.gradient[j] * x[j];
    terms += std::fabs(f.cost[j] * x[j]) + 0.5 * std::fabs(curvature[j] * x[j]);
    spread += std::fabs(f.cost[j]) * m.reach[j] + 0.5 * std::fabs(diagonal[j]) * m.reach[j] * m.reach[j];
  }
  // Where the optimum is 0 (a least-squares fit without residual) the terms
  // at x vanish with it: a share of the spread measures the objective then.
  m.size = std::max({std::fabs(objective_with(f, x, curvature)), terms, std::fabs(f.offset), kSpreadShare * spread});
  return m;
}

int prove_optimum(Session& s, const LinearForm& f, const std::vector<double>& x,
                  const std::function<RunLimits()>& options, const std::vector<int>& objectives) {
  const ParamValues& p = s.model.env().params;
  double feasibility = p.get_dbl(P_FeasibilityTol), optimality = p.get_dbl(P_OptimalityTol);
  if (!keeps_model(f, x, feasibility, 0.0)) return kHighsModelStatusUnknown;
  int n = f.num_col(), m = f.num_row();
  LinearForm linear = f;
  linear.offset = 0.0;
  linear.integrality.clear();
  GapMeasure measure = gap_measure(f, x);
  const std::vector<double>& reach = measure.reach;
  double slope = measure.slope, size = measure.size;
  for (int j = 0; j < n; ++j) {
    linear.cost[j] = measure.gradient[j];
    // A side a column lacks gets one at its reach: along it the gradient is
    // 0 at the optimum, which the check below asks.
    if (!finite(f.col_lower[j])) linear.col_lower[j] = x[j] - reach[j];
    if (!finite(f.col_upper[j])) linear.col_upper[j] = x[j] + reach[j];
  }
  // The gradient near an optimum may be tiny, and the simplex method's
  // tolerances are absolute: the costs are scaled by a power of 2 that
  // brings the largest near 1.
  double largest = 0.0, factor = 1.0;
  for (double v : linear.cost) largest = std::max(largest, std::fabs(v));
  if (largest > 0.0) factor = std::exp2(-std::round(std::log2(largest)));
  for (double& v : linear.cost) v *= factor;
  LinearAnswer a = solve_linear(s, linear, factor, options, objectives);
  if (stopped(a.status)) return a.status;
  if (a.status != kHighsModelStatusOptimal) return kHighsModelStatusUnknown;
  // For a maximised f the linear run maximises too: the gap is then its value less g'x.
  if (f.sense * (slope - a.lowest) > optimality * size) return kHighsModelStatusUnknown;
  // A column at a side of its own in the linear answer: its reduced cost must
  // be 0 within OptimalityTol of the terms that make it, or so small that a
  // thousand times that side's distance would not count in the gap.
  std::vector<double> pull(n, 0.0);
  for (int i = 0; i < m; ++i)
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e)
      pull[f.index[e]] += std::fabs(f.value[e] * a.y[i]) / factor;
  bool sloped = false;
  for (int j = 0; j < n && !sloped; ++j) {
    bool own_side = (!finite(f.col_lower[j]) && a.w[j] <= linear.col_lower[j] + feasibility) ||
                    (!finite(f.col_upper[j]) && a.w[j] >= linear.col_upper[j] - feasibility);
    double curvature = measure.gradient[j] - f.cost[j];
    double zero = optimality * std::max({std::fabs(f.cost[j]), std::fabs(curvature), pull[j]});
    double reduced = std::fabs(a.d[j]) / factor;
    sloped = own_side && reduced > zero && reduced * reach[j] * kReaches > optimality * size;
  }
  if (!sloped) return kHighsModelStatusOptimal;
  // The simplex method's duals at a degenerate answer (a least-squares fit
  // with a column per residual, say) may show a slope along such a side that
  // no direction of the rows has: the linear model then looks that thousand
  // times further itself, and its gap must stay within the same bound.
  for (int j = 0; j < n; ++j) {
    if (!finite(f.col_lower[j])) linear.col_lower[j] = x[j] - kReaches * reach[j];
    if (!finite(f.col_upper[j])) linear.col_upper[j] = x[j] + kReaches * reach[j];
  }
  LinearAnswer wide = solve_linear(s, linear, factor, options, objectives);
  if (stopped(wide.status)) return wide.status;
  if (wide.status != kHighsModelStatusOptimal || f.sense * (slope - wide.lowest) > optimality * size)
    return kHighsModelStatusUnknown;
  return kHighsModelStatusOptimal;
}

}  // namespace pelmora::solve
