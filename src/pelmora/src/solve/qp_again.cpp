#include "solve/qp_again.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text.h"
#include "solve/highs_c.h"
#include "solve/proofs.h"
#include "solve/qp_optimality.h"
#include "solve/qp_proxqp_way.h"
#include "solve/qp_scaling.h"

namespace pelmora::solve {
namespace {

// The proximal weight against the largest entry of the (scaled) objective:
// small enough that each run moves the centre most of the way to the QP's
// optimum, large enough that HiGHS's QP solver takes the objective as
// strictly convex.
constexpr double kProximalWeight = 1e-5;
// Runs before the solve gives up; the models that needed this took 2 to 16.
constexpr int kMostRuns = 50;
// Where a run moves the centre by more than kSlowProgress of the run
// before's move, the proximal weight is cut by kProximalCut, down to
// kLeastProximalShare of the first.
constexpr double kSlowProgress = 0.5, kProximalCut = 0.1, kLeastProximalShare = 1e-6;
// The QP iterations a run of HiGHS's QP solver gets: the QPs it solves take
// a few per column and row, and one that cycles would never end.
constexpr double kCapIterations = 10000, kCapPerLine = 100;
// The share of OptimalityTol, relative to the gradient's largest term, that
// the proximal term may add to the gradient at an answer before it is
// checked: HiGHS's reduced costs, which hold that term, are the solve's. An
// absolute one would be out of reach on a QP whose objective is stated in
// small units (costs near 1e8 per unit squared) and no bound on one stated
// in large units.
constexpr double kProximalShare = 0.1;

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

bool finite(double v) { return v > -1e100 && v < 1e100; }

// The scale of each column of the slack form (slack_form), a power of 2 so
// that scaling is exact: for a column of `f` its size (column_sizes), for a
// slack the largest of its row's finite sides and of the sizes of its terms
// summed (1 where these are 0). HiGHS's QP solver takes no scaling of its
// own and holds absolute tolerances: on columns in kW up to 1e5 its reduced
// costs stay too far from the QP's for the answer to be proved, and on
// residuals near 1e-2 it cycles.
std::vector<double> column_scales(const LinearForm& f) {
  int n = f.num_col(), m = f.num_row();
  std::vector<double> size = column_sizes(f);
  size.resize(n + m, 0.0);
  for (int i = 0; i < m; ++i) {
    double& row = size[n + i];
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e)
      row += std::fabs(f.value[e]) * (size[f.index[e]] > 0.0 ? size[f.index[e]] : 1.0);
    if (finite(f.row_lower[i])) row = std::max(row, std::fabs(f.row_lower[i]));
    if (finite(f.row_upper[i])) row = std::max(row, std::fabs(f.row_upper[i]));
  }
  for (double& v : size) v = v > 0.0 && std::isfinite(v) ? std::exp2(std::round(std::log2(v))) : 1.0;
  return size;
}

// `f` with a slack column per row (after f's columns): row i becomes
// a_i x - s_i = 0, and s_i takes the row's sides as bounds. Every column's
// first Hessian entry is its diagonal one (0 where f has none); the costs
// are set per run.
LinearForm slack_form(const LinearForm& f) {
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
  // HiGHS's QP solver answers a QP without rows at its first point: a free
  // row gives it one.
  if (m == 0 && n > 0) {
    g.row_lower.push_back(-INFINITY);
    g.row_upper.push_back(INFINITY);
    g.index.push_back(0);
    g.value.push_back(1.0);
    g.row_start.push_back(g.index.size());
  }
  g.hessian_start.push_back(0);
  for (int j = 0; j < n + m; ++j) {
    // f's entries of column j (its lower triangle), the diagonal first.
    int begin = 0, end = 0;
    if (j < n && !f.hessian_start.empty()) begin = f.hessian_start[j], end = f.hessian_start[j + 1];
    double diagonal = 0.0;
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

// Scales the objective of `g` by a power of 2 that brings the geometric
// mean of its costs and Hessian entries (those not 0) near 1; the factor.
// HiGHS's tolerances are absolute on the gradient too, and bringing the
// largest entry to 1 instead left the others below them on some QPs.
double balance_objective(LinearForm& g) {
  double logs = 0.0;
  int count = 0;
  for (const std::vector<double>* values : {&g.cost, &g.hessian_value})
    for (double v : *values)
      if (v != 0.0 && std::isfinite(v)) logs += std::log2(std::fabs(v)), ++count;
  if (count == 0) return 1.0;
  double factor = std::exp2(-std::round(logs / count));
  scale_objective(g, factor);
  return factor;
}

// Adds sense * rho to the diagonal of `g` (slack_form's), where rho is
// kProximalWeight times the largest entry of its Hessian and costs; the rho.
double add_proximal_term(LinearForm& g) {
  double largest = 0.0;
  for (double v : g.cost) largest = std::max(largest, std::fabs(v));
  for (double v : g.hessian_value) largest = std::max(largest, std::fabs(v));
  double rho = kProximalWeight * (largest > 0.0 ? largest : 1.0);
  for (int j = 0; j < g.num_col(); ++j) g.hessian_value[g.hessian_start[j]] += g.sense * rho;
  return rho;
}

// HiGHS's point x and row duals y for `f` (held by `highs`), where they and
// HiGHS's objective, row activities and reduced costs are finite: its QP
// solver has called optimal points with NaN in them.
bool finite_answer(const HighsInstance& highs, const LinearForm& f, std::vector<double>& x, std::vector<double>& y) {
  void* h = highs.get();
  int n = f.num_col(), m = f.num_row();
  std::vector<double> col_dual(n + 1), row_value(m + 1);
  x.assign(n + 1, 0.0);
  y.assign(m + 1, 0.0);
  if (Highs_getSolution(h, x.data(), col_dual.data(), row_value.data(), y.data()) == kHighsStatusError) return false;
  auto finite_values = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  };
  x.resize(n);
  y.resize(m);
  return std::isfinite(Highs_getObjectiveValue(h)) && finite_values(x) && finite_values(col_dual) &&
         finite_values(row_value) && finite_values(y);
}

// The largest term of the gradient of the QP's objective at x (in the QP's
// own units; f and x are ScaledQp's form): a cost or an entry of Qx.
double gradient_size(const LinearForm& f, const std::vector<double>& x, const ScaledQp& qp) {
  std::vector<double> curvature = hessian_times(f, x);
  double size = 0.0;
  for (int j = 0; j < f.num_col(); ++j)
    size = std::max(size, std::max(std::fabs(curvature[j]), std::fabs(f.cost[j])) / qp.gradient_scale(j));
  return std::isfinite(size) ? size : 0.0;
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

QpSecondWay::QpSecondWay(Session& s, ScaledQp& qp, std::function<RunLimits()> options,
                         const std::vector<int>& objectives)
    : s_(s), qp_(qp), options_(std::move(options)), objectives_(objectives) {}

bool QpSecondWay::cap(HighsInstance& highs) {
  void* h = highs.get();
  int limit = 0;
  highs.check(Highs_getIntOptionValue(h, "qp_iteration_limit", &limit), "Highs_getIntOptionValue");
  double cap = kCapIterations + kCapPerLine * (static_cast<double>(Highs_getNumCol(h)) + Highs_getNumRow(h));
  if (cap >= limit) return false;
  highs.set_int("qp_iteration_limit", static_cast<int>(cap));
  return true;
}

std::optional<int> QpSecondWay::first_run(LevelOutcome& out) {
  QpSolver first = first_solver(qp_.form());
  if (first == QpSolver::Highs) return std::nullopt;
  proxqp_tried_ = true;
  return solve_with_proxqp(s_, qp_, first, options_, objectives_, out);
}

void QpSecondWay::cap_run() { capped_ = cap(s_.highs); }

int QpSecondWay::unproved() {
  const ParamValues& p = s_.model.env().params;
  void* h = s_.highs.get();
  std::vector<double> x(Highs_getNumCol(h));
  int primal = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  bool point = primal == kHighsSolutionStatusFeasible &&
               Highs_getSolution(h, x.data(), nullptr, nullptr, nullptr) != kHighsStatusError &&
               qp_.keeps_model(x, p.get_dbl(P_FeasibilityTol));
  if (!point) s_.highs.check(Highs_clearSolver(h), "Highs_clearSolver");
  s_.message(point ? "The QP's optimum is not proved: the answer is HiGHS's point\n"
                   : "The QP's optimum is not proved, and HiGHS has no point that keeps the model\n");
  return kHighsModelStatusUnknown;
}

int QpSecondWay::after_run(int status, LevelOutcome& out) {
  if (!capped_ || status != kHighsModelStatusIterationLimit) return status;
  tried_ = true;
  s_.message("HiGHS's QP solver reached its cap of iterations without an answer\n");
  std::optional<int> again = solve_again(out);
  return again ? *again : unproved();
}

int QpSecondWay::after_settle(int status, LevelOutcome& out) {
  if (tried_) return status;
  if (status == kHighsModelStatusOptimal) {
    std::vector<double> x;
    std::vector<double> y;
    int proof = finite_answer(s_.highs, qp_.form(), x, y) ? qp_.prove(s_, x, &y, options_, objectives_)
                                                          : kHighsModelStatusUnknown;
    if (proof != kHighsModelStatusUnknown) return proof;  // proved, or stopped at a limit
    s_.message("HiGHS's QP solver called optimal a point that misses the optimality conditions\n");
  } else if (failure(status)) {
    s_.message("HiGHS's QP solver failed\n");
  } else {
    return status;
  }
  tried_ = true;
  std::optional<int> again = solve_again(out);
  if (again) return *again;
  return status == kHighsModelStatusOptimal ? unproved() : status;
}

std::optional<int> QpSecondWay::solve_again(LevelOutcome& out) {
  const LinearForm& f = qp_.form();
  if (!proxqp_tried_) {
    proxqp_tried_ = true;
    if (std::optional<int> answered = solve_with_proxqp(s_, qp_, proxqp_backend(f), options_, objectives_, out))
      return answered;
  }
  s_.message("Solving the QP again with a slack column per row and a proximal term\n");
  HighsInstance first;  // HiGHS's first answer while the runs take the session's instance
  set_log_options(first);
  s_.adopt(first);
  bool quiet = s_.quiet_highs;
  s_.quiet_highs = true;
  std::optional<int> ended;
  try {
    // Scaled first, then as it is: HiGHS's QP solver fails on some QPs in
    // either form that it solves in the other.
    for (bool scaled : {true, false})
      if ((ended = proximal_runs(f, scaled, out))) break;
  } catch (...) {
    s_.quiet_highs = quiet;
    s_.adopt(first);
    throw;
  }
  s_.quiet_highs = quiet;
  if (ended == kHighsModelStatusOptimal) return ended;
  if (!ended) s_.message("Solving the QP again proved nothing\n");
  s_.adopt(first);
  return ended;
}

std::optional<int> QpSecondWay::proximal_runs(const LinearForm& f, bool scaled, LevelOutcome& out) {
  double optimality_tolerance = s_.model.env().params.get_dbl(P_OptimalityTol);
  int n = f.num_col();
  LinearForm g = slack_form(f);
  std::vector<double> scale(g.num_col(), 1.0);
  double factor = 1.0;
  if (scaled) {
    scale = column_scales(f);
    scale_columns(g, scale);
    factor = balance_objective(g);
  }
  double rho = add_proximal_term(g), least_rho = rho * kLeastProximalShare, previous_step = INFINITY;
  std::vector<double> cost = g.cost, centre(g.num_col(), 0.0), point(g.num_col() + 1), x(n);
  for (int run = 0; run < kMostRuns; ++run) {
    for (int j = 0; j < g.num_col(); ++j) g.cost[j] = cost[j] - f.sense * rho * centre[j];
    pass_form(g, s_.highs, true);
    RunLimits limits = options_();
    // HiGHS's own regularisation of Q would stay in the answer; the proximal term takes its place.
    s_.highs.set_double("qp_regularization_value", 0.0);
    bool capped = cap(s_.highs);
    int again = s_.run(limits, objectives_, false);
    if (stopped(again) && !(capped && again == kHighsModelStatusIterationLimit)) return again;
    if (again != kHighsModelStatusOptimal ||
        Highs_getSolution(s_.highs.get(), point.data(), nullptr, nullptr, nullptr) == kHighsStatusError)
      return std::nullopt;
    // The proximal term's pull on the gradient at the answer (in the QP's own
    // columns and objective): the reduced costs HiGHS reports hold it.
    double step = 0.0, pull = 0.0;
    for (int j = 0; j < g.num_col(); ++j) {
      double moved = std::fabs(point[j] - centre[j]);
      step = std::max(step, moved);
      pull = std::max(pull, rho * moved / (scale[j] * factor * qp_.gradient_scale(j)));
    }
    for (int j = 0; j < n; ++j) x[j] = point[j] * scale[j];
    std::copy(point.begin(), point.begin() + g.num_col(), centre.begin());
    // Runs that move the centre by about as much each time go along a
    // direction in which the objective is nearly flat: a weaker term lets
    // the next go further.
    if (step > kSlowProgress * previous_step && rho > least_rho) {
      double weaker = std::max(rho * kProximalCut, least_rho);
      for (int j = 0; j < g.num_col(); ++j) g.hessian_value[g.hessian_start[j]] += g.sense * (weaker - rho);
      rho = weaker;
    }
    previous_step = step;
    // A run that left the centre where it was will not move it again.
    bool last = step == 0.0 || run + 1 == kMostRuns;
    if (pull > kProximalShare * optimality_tolerance * gradient_size(f, x, qp_) && !last) continue;
    int proof = qp_.prove(s_, x, nullptr, options_, objectives_);
    if (stopped(proof)) return proof;
    if (proof == kHighsModelStatusOptimal) {
      s_.message(cat("The optimality conditions hold at the answer of run ", run + 1, ": the QP is solved\n"));
      out.rows_from_point = true;
      if (scaled) {
        out.column_scale.assign(scale.begin(), scale.begin() + n);
        out.objective_scale = factor;
      }
      return kHighsModelStatusOptimal;
    }
    if (last) break;
  }
  return std::nullopt;
}

}  // namespace pelmora::solve
