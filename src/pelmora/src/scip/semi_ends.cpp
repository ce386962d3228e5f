#include "scip/semi_ends.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "scip/callbacks.h"
#include "scip/library.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

constexpr const char* kName = "pelmora_semi_ends";
// The largest quadratic part whose matrix is factored (dense).
constexpr int kLargestQuadraticPart = 1000;
// A positive definite to this margin: each Cholesky pivot (squared) above
// this share of A's largest diagonal entry.
constexpr double kLeastPivot = 1e-12;
// The share of the magnitudes involved that the bound gives beyond its
// value: rounding, and SCIP's tolerances on its best solution.
constexpr double kMargin = 1e-6;

bool finite(double v) { return std::fabs(v) < PMR_INFINITY; }

// A = L L' in place (n x n, row-major, lower triangle), to the margin.
bool cholesky(std::vector<double>& a, int n) {
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, a[i * n + i]);
  if (!(largest > 0.0) || !std::isfinite(largest)) return false;
  for (int j = 0; j < n; ++j) {
    double pivot = a[j * n + j];
    for (int k = 0; k < j; ++k) pivot -= a[j * n + k] * a[j * n + k];
    if (!(pivot > kLeastPivot * largest)) return false;
    pivot = std::sqrt(pivot);
    a[j * n + j] = pivot;
    for (int i = j + 1; i < n; ++i) {
      double v = a[i * n + j];
      for (int k = 0; k < j; ++k) v -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = v / pivot;
    }
  }
  return true;
}

// v := L^-1 v.
void forward(const std::vector<double>& l, int n, std::vector<double>& v) {
  for (int i = 0; i < n; ++i) {
    double x = v[i];
    for (int k = 0; k < i; ++k) x -= l[i * n + k] * v[k];
    v[i] = x / l[i * n + i];
  }
}

// v := L'^-1 v.
void backward(const std::vector<double>& l, int n, std::vector<double>& v) {
  for (int i = n - 1; i >= 0; --i) {
    double x = v[i];
    for (int k = i + 1; k < n; ++k) x -= l[k * n + i] * v[k];
    v[i] = x / l[i * n + i];
  }
}

// The least of c x over x's domain (bounds, and 0 for a semi range): -INFINITY where it has none.
double least_of(double c, char type, double lo, double up) {
  if (c == 0.0) return 0.0;
  if (type == 'S' || type == 'N') {
    if (lo > up) return 0.0;
    lo = std::min(lo, 0.0);
    up = std::max(up, 0.0);
  }
  double at = c > 0.0 ? lo : up;
  return finite(at) ? c * at : -INFINITY;
}

Retcode execute(Scip*, Prop* prop, PropTiming, int* result) {
  SemiEnds& ends = *static_cast<SemiEnds*>(functions().SCIPpropGetData(prop));
  *result = kResultDidNotFind;
  return ends.run(result);
}

}  // namespace

SemiEnds::SemiEnds(const ModelData& d, const reformulate::Reformulation& r) : d_(d), r_(r) {
  if (d.qobj_val.empty() || d.pwl.count > 0) return;
  int n = d.vars.size();
  std::vector<int> place(n, -1);
  for (size_t t = 0; t < d.qobj_val.size(); ++t)
    for (int j : {d.qobj_row[t], d.qobj_col[t]})
      if (j >= 0 && j < n && place[j] < 0) {
        place[j] = static_cast<int>(part_.size());
        part_.push_back(j);
      }
  if (static_cast<int>(part_.size()) > kLargestQuadraticPart) return;
  const Columns& v = d.vars;
  for (int j = 0; j < n; ++j) {
    if (place[j] < 0) continue;
    auto [lo, up] = solve::column_bounds(v, j);
    bool semi = v.type[j] == 'S' || v.type[j] == 'N';
    if (semi && lo > up) continue;  // 0 alone
    // A range apart from 0 has its open end on the side away from 0 (its
    // switch, scip/handover.cpp); any other column each end it lacks.
    bool apart = semi && (lo > 0.0 || up < 0.0);
    if (!finite(up) && (!apart || lo > 0.0)) open_.push_back({j, 1, place[j]});
    if (!finite(lo) && (!apart || up < 0.0)) open_.push_back({j, -1, place[j]});
  }
}

void SemiEnds::include(ScipSession& s) {
  session_ = &s;
  if (open_.empty()) return;
  Prop* prop = nullptr;
  s.check(s.api.SCIPincludePropBasic(s.get(), &prop, kName,
                                     "bounds open ends of columns by the growth of a strictly convex objective",
                                     1000, 1, kFalse, kPropTimingBeforeLp | kPropTimingAfterLpNode, execute, this),
          "SCIPincludePropBasic");
}

void SemiEnds::set_objective(const std::vector<double>& cost, double offset, double q_weight) {
  bounds_ = false;
  if (open_.empty() || q_weight == 0.0) return;
  const ModelData& d = d_;
  double sense = d.sense;
  int n = static_cast<int>(part_.size()), columns = d.vars.size();
  std::vector<int> place(columns, -1);
  for (int k = 0; k < n; ++k) place[part_[k]] = k;
  // A = s q Q over K, symmetric: each term q_ab x_a x_b split evenly between (a, b) and (b, a).
  std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) {
    int i = place[d.qobj_row[t]], k = place[d.qobj_col[t]];
    double v = sense * q_weight * d.qobj_val[t];
    if (i == k) {
      a[i * n + i] += v;
    } else {
      a[i * n + k] += 0.5 * v;
      a[k * n + i] += 0.5 * v;
    }
  }
  if (!cholesky(a, n)) return;
  std::vector<double> c(columns, 0.0);
  for (int j = 0; j < columns && j < static_cast<int>(cost.size()); ++j) c[j] = sense * cost[j];
  for (int j : r_.replaced_objective) c[j] = 0.0;
  // y* = -A^-1 b / 2 and g* = b'y* / 2.
  std::vector<double> y(n);
  for (int k = 0; k < n; ++k) y[k] = c[part_[k]];
  forward(a, n, y);
  backward(a, n, y);
  double least = 0.0, magnitude = 0.0;
  for (int k = 0; k < n; ++k) {
    y[k] *= -0.5;
    least += 0.5 * c[part_[k]] * y[k];
    magnitude += std::fabs(c[part_[k]] * y[k]);
  }
  // The other columns at their least, and the constant.
  for (int j = 0; j < columns; ++j) {
    if (place[j] >= 0) continue;
    auto [lo, up] = solve::column_bounds(d.vars, j);
    double v = least_of(c[j], d.vars.type[j], lo, up);
    least += v;
    magnitude += std::fabs(v);
  }
  const reformulate::AuxiliaryColumns& aux = r_.columns;
  for (int k = 0; k < aux.size(); ++k) {
    double v = least_of(sense * aux.obj[k], aux.type[k], aux.lb[k], aux.ub[k]);
    least += v;
    magnitude += std::fabs(v);
  }
  double constant = sense * (offset + r_.objective_offset);
  least += constant;
  magnitude += std::fabs(constant);
  if (!std::isfinite(least)) return;
  centre_.assign(open_.size(), 0.0);
  spread_.assign(open_.size(), 0.0);
  for (size_t o = 0; o < open_.size(); ++o) {
    // (A^-1)_kk = |L^-1 e_k|^2.
    std::vector<double> e(n, 0.0);
    e[open_[o].k] = 1.0;
    forward(a, n, e);
    double inverse = 0.0;
    for (double v : e) inverse += v * v;
    centre_[o] = y[open_[o].k];
    spread_[o] = std::sqrt(inverse);
  }
  least_ = least;
  magnitude_ = magnitude;
  bounds_ = true;
}

Retcode SemiEnds::run(int* result) {
  return guarded(*session_, [&] {
    if (!bounds_ || !model_) return;
    const Functions& api = session_->api;
    Scip* scip = session_->get();
    double primal = api.SCIPgetPrimalbound(scip);
    if (!(std::fabs(primal) < api.SCIPinfinity(scip))) return;
    // The value of s f that no point better than the primal bound exceeds.
    double best = d_.sense * primal / model_->units.objective;
    double slack = best - least_;
    if (!(slack > 0.0) || !std::isfinite(slack)) return;
    slack += kMargin * (std::fabs(best) + magnitude_);
    for (size_t o = 0; o < open_.size(); ++o) {
      const Open& w = open_[o];
      double reach = spread_[o] * std::sqrt(slack) * (1.0 + kMargin) + kMargin * std::fabs(centre_[o]);
      double end = (centre_[o] + w.side * reach) / model_->units.column[w.column];
      if (!std::isfinite(end)) continue;
      Var* var = nullptr;
      session_->check(api.SCIPgetTransformedVar(scip, model_->vars[w.column], &var), "SCIPgetTransformedVar");
      if (!var) continue;
      int status = api.SCIPvarGetStatus(var);
      if (status != kVarStatusLoose && status != kVarStatusColumn) continue;  // fixed or aggregated away
      Bool infeasible = kFalse, tightened = kFalse;
      if (w.side > 0 && end < api.SCIPvarGetUbGlobal(var))
        session_->check(api.SCIPtightenVarUbGlobal(scip, var, end, kFalse, &infeasible, &tightened),
                        "SCIPtightenVarUbGlobal");
      else if (w.side < 0 && end > api.SCIPvarGetLbGlobal(var))
        session_->check(api.SCIPtightenVarLbGlobal(scip, var, end, kFalse, &infeasible, &tightened),
                        "SCIPtightenVarLbGlobal");
      if (infeasible) {
        // No point better than the primal bound is left.
        *result = kResultCutoff;
        return;
      }
      if (tightened) *result = kResultReducedDom;
    }
  });
}

}  // namespace pelmora::scip
