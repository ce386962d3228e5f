#include "solve/qp_again.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text.h"
#include "solve/highs_c.h"
#include "solve/proofs.h"

namespace pelmora::solve {
namespace {

// The proximal weight against the largest entry of Q: small enough that
// each run moves the centre most of the way to the QP's optimum, large
// enough that HiGHS's QP solver takes the objective as strictly convex.
constexpr double kProximalWeight = 1e-5;
// Runs before the solve gives up; the models that needed this took 2 to 16.
constexpr int kMostRuns = 50;
// The QP iterations a run of HiGHS's QP solver gets at first: the QPs it
// solves take a few per column and row.
constexpr double kCapIterations = 10000, kCapPerLine = 100;
// The share of OptimalityTol that the proximal term may add to the gradient
// at the last run's answer.
constexpr double kProximalShare = 0.1;
// The optimality tolerance an "optimal" of HiGHS's QP solver must meet for
// the answer to stand without a second way.
constexpr double kLooseOptimality = 1e-2;

bool finite(double v) { return v > -1e100 && v < 1e100; }

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

bool near(double v, double bound, double tolerance) {
  return finite(bound) && std::fabs(v - bound) <= tolerance * std::max(1.0, std::fabs(bound));
}

double largest_magnitude(const std::vector<double>& values) {
  double s = 0.0;
  for (double v : values) s = std::max(s, std::fabs(v));
  return s;
}

// `f` with a slack column per row (after f's columns): row i becomes
// a_i x - s_i = 0, and s_i takes the row's sides as bounds. The Hessian
// gains sense * rho on every diagonal entry, the slacks' included; the
// costs are set per run.
LinearForm slack_form(const LinearForm& f, double rho) {
  int n = f.num_col(), m = f.num_row();
  LinearForm g;
  g.sense = f.sense;
  g.offset = f.offset;
  g.cost = f.cost;
  g.cost.resize(n + m, 0.0);
  g.col_lower = f.col_lower;
  g.col_lower.insert(g.col_lower.end(), f.row_lower.begin(), f.row_lower.end());
  g.col_upper = f.col_upper;
  g.col_upper.insert(g.col_upper.end(), f.row_upper.begin(), f.row_upper.end());
  g.row_lower.assign(m, 0.0);
  g.row_upper.assign(m, 0.0);
  for (int i = 0; i < m; ++i) {
    g.index.insert(g.index.end(), f.index.begin() + f.row_start[i], f.index.begin() + f.row_start[i + 1]);
    g.value.insert(g.value.end(), f.value.begin() + f.row_start[i], f.value.begin() + f.row_start[i + 1]);
    g.index.push_back(n + i);
    g.value.push_back(-1.0);
    g.row_start.push_back(g.index.size());
  }
  g.hessian_start.push_back(0);
  for (int j = 0; j < n + m; ++j) {
    // f's entries of column j (its lower triangle), the diagonal first.
    int begin = 0, end = 0;
    if (j < n && !f.hessian_start.empty()) begin = f.hessian_start[j], end = f.hessian_start[j + 1];
    double diagonal = f.sense * rho;
    for (int e = begin; e < end; ++e)
      if (f.hessian_index[e] == j) diagonal += f.hessian_value[e];
    g.hessian_index.push_back(j);
    g.hessian_value.push_back(diagonal);
    for (int e = begin; e < end; ++e)
      if (f.hessian_index[e] != j) {
        g.hessian_index.push_back(f.hessian_index[e]);
        g.hessian_value.push_back(f.hessian_value[e]);
      }
    g.hessian_start.push_back(static_cast<int>(g.hessian_index.size()));
  }
  return g;
}

// Whether x with the row duals y (HiGHS's signs, for `f`'s sense) meets the
// optimality conditions of `f`: see solve/qp_again.h.
bool optimality_holds(const LinearForm& f, const std::vector<double>& x, const std::vector<double>& y,
                      double feasibility_tolerance, double optimality_tolerance) {
  if (!keeps_model(f, x, feasibility_tolerance, 0.0)) return false;
  int n = f.num_col(), m = f.num_row();
  std::vector<double> curvature = hessian_times(f, x), pull(n, 0.0), gradient(n);
  for (int j = 0; j < n; ++j) gradient[j] = f.cost[j] + curvature[j];
  for (int i = 0; i < m; ++i) {
    double dual = f.sense * y[i], activity = 0.0;
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) {
      gradient[f.index[e]] -= f.value[e] * y[i];
      pull[f.index[e]] += std::fabs(f.value[e] * y[i]);
      activity += f.value[e] * x[f.index[e]];
    }
    // A row's dual takes the sign of the side its activity is at (minimising).
    if ((dual > optimality_tolerance && !near(activity, f.row_lower[i], feasibility_tolerance)) ||
        (dual < -optimality_tolerance && !near(activity, f.row_upper[i], feasibility_tolerance)))
      return false;
  }
  for (int j = 0; j < n; ++j) {
    double reduced = f.sense * gradient[j];
    double zero = optimality_tolerance * std::max({1.0, std::fabs(f.cost[j]), std::fabs(curvature[j]), pull[j]});
    bool at_lower = near(x[j], f.col_lower[j], feasibility_tolerance);
    bool at_upper = near(x[j], f.col_upper[j], feasibility_tolerance);
    bool holds = (at_lower && at_upper) || std::fabs(reduced) <= zero || (at_lower && reduced > 0.0) ||
                 (at_upper && reduced < 0.0);
    if (!holds) return false;
  }
  return true;
}

// f's objective at x, constant included.
double objective_at(const LinearForm& f, const std::vector<double>& x) {
  std::vector<double> curvature = hessian_times(f, x);
  double value = f.offset;
  for (int j = 0; j < f.num_col(); ++j) value += (f.cost[j] + 0.5 * curvature[j]) * x[j];
  return value;
}

// Whether HiGHS's "optimal" for `f` (held by `highs`) is one. Its QP solver
// has called optimal points whose row activities, duals and objective are
// NaN, and points far from the optimum: its right answers meet the optimality
// conditions within 1e-2 (relative, kLooseOptimality), those within about 1.
bool plausible_optimum(const HighsInstance& highs, const LinearForm& f, double feasibility_tolerance) {
  void* h = highs.get();
  int n = f.num_col(), m = f.num_row();
  std::vector<double> x(n + 1), col_dual(n + 1), row_value(m + 1), y(m + 1);
  if (Highs_getSolution(h, x.data(), col_dual.data(), row_value.data(), y.data()) == kHighsStatusError) return false;
  auto finite_values = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  };
  if (!std::isfinite(Highs_getObjectiveValue(h)) || !finite_values(x) || !finite_values(col_dual) ||
      !finite_values(row_value) || !finite_values(y))
    return false;
  x.resize(n);
  y.resize(m);
  return optimality_holds(f, x, y, feasibility_tolerance, kLooseOptimality);
}

bool failure(int status) {
  switch (status) {
    case kHighsModelStatusNotset:
    case kHighsModelStatusLoadError:
    case kHighsModelStatusModelError:
    case kHighsModelStatusPresolveError:
    case kHighsModelStatusSolveError:
    case kHighsModelStatusPostsolveError:
    case kHighsModelStatusUnknown:
      return true;
    default:
      return false;
  }
}

}  // namespace

QpSecondWay::QpSecondWay(Session& s, std::function<RunLimits()> options, const std::vector<int>& objectives)
    : s_(s), options_(std::move(options)), objectives_(objectives) {}

void QpSecondWay::cap_run() {
  void* h = s_.highs.get();
  int limit = 0;
  s_.highs.check(Highs_getIntOptionValue(h, "qp_iteration_limit", &limit), "Highs_getIntOptionValue");
  double cap = kCapIterations + kCapPerLine * (static_cast<double>(Highs_getNumCol(h)) + Highs_getNumRow(h));
  capped_ = cap < limit;
  if (capped_) s_.highs.set_int("qp_iteration_limit", static_cast<int>(cap));
}

int QpSecondWay::after_run(int status, bool& rows_from_point) {
  if (!capped_ || status != kHighsModelStatusIterationLimit) return status;
  tried_ = true;
  s_.message("HiGHS's QP solver reached its cap of iterations without an answer\n");
  int again = solve_again(status, rows_from_point);
  if (again != status || stopped_) return again;
  s_.message("Solving the QP with HiGHS's QP solver again, without the cap\n");
  return s_.run(options_(), objectives_, false);
}

int QpSecondWay::after_settle(int status, bool& rows_from_point) {
  if (tried_) return status;
  if (status == kHighsModelStatusOptimal) {
    double feasibility_tolerance = s_.model.env().params.get_dbl(P_FeasibilityTol);
    if (plausible_optimum(s_.highs, held_form(s_.highs), feasibility_tolerance)) return status;
    s_.message("HiGHS's QP solver called optimal a point that misses the optimality conditions\n");
  } else if (failure(status)) {
    s_.message("HiGHS's QP solver failed\n");
  } else {
    return status;
  }
  tried_ = true;
  return solve_again(status, rows_from_point);
}

int QpSecondWay::solve_again(int status, bool& rows_from_point) {
  const ParamValues& p = s_.model.env().params;
  double feasibility_tolerance = p.get_dbl(P_FeasibilityTol), optimality_tolerance = p.get_dbl(P_OptimalityTol);
  LinearForm f = held_form(s_.highs);
  double rho = kProximalWeight * std::max(1.0, largest_magnitude(f.hessian_value));
  LinearForm g = slack_form(f, rho);
  std::vector<double> cost = g.cost, centre(g.num_col(), 0.0), point(g.num_col() + 1), row_dual(f.num_row() + 1);
  s_.message("Solving the QP again with a slack column per row and a proximal term\n");
  HighsInstance first;  // HiGHS's first answer while the runs take the session's instance
  set_log_options(first);
  s_.adopt(first);
  bool quiet = s_.quiet_highs;
  auto restore = [&](int kept) {
    s_.quiet_highs = quiet;
    s_.adopt(first);
    return kept;
  };
  s_.quiet_highs = true;
  try {
    for (int run = 0; run < kMostRuns; ++run) {
      for (int j = 0; j < g.num_col(); ++j) g.cost[j] = cost[j] - f.sense * rho * centre[j];
      pass_form(g, s_.highs, true);
      RunLimits limits = options_();
      // HiGHS's own regularisation of Q would stay in the answer; the proximal term takes its place.
      s_.highs.set_double("qp_regularization_value", 0.0);
      int again = s_.run(limits, objectives_, false);
      stopped_ = stopped(again);
      if (stopped_) return restore(again);
      if (again != kHighsModelStatusOptimal ||
          Highs_getSolution(s_.highs.get(), point.data(), nullptr, nullptr, row_dual.data()) == kHighsStatusError)
        break;
      double step = 0.0;
      for (int j = 0; j < g.num_col(); ++j) step = std::max(step, std::fabs(point[j] - centre[j]));
      std::copy(point.begin(), point.begin() + g.num_col(), centre.begin());
      if (rho * step > kProximalShare * optimality_tolerance) continue;
      std::vector<double> x(point.begin(), point.begin() + f.num_col()), y(row_dual.begin(), row_dual.end() - 1);
      if (!optimality_holds(f, x, y, feasibility_tolerance, optimality_tolerance)) break;
      // HiGHS's value is the proximal objective's: the offset makes it the QP's.
      double offset = 0.0;
      void* h = s_.highs.get();
      s_.highs.check(Highs_getObjectiveOffset(h, &offset), "Highs_getObjectiveOffset");
      s_.highs.check(Highs_changeObjectiveOffset(h, offset + objective_at(f, x) - Highs_getObjectiveValue(h)),
                     "Highs_changeObjectiveOffset");
      s_.quiet_highs = quiet;
      s_.message(cat("The optimality conditions hold at the answer of run ", run + 1, ": the QP is solved\n"));
      rows_from_point = true;
      return kHighsModelStatusOptimal;
    }
  } catch (...) {
    restore(status);
    throw;
  }
  s_.quiet_highs = quiet;
  s_.message("Solving the QP again proved nothing\n");
  return restore(status);
}

}  // namespace pelmora::solve
