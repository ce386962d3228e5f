/*
 * Evaluates a model at a point x: the values of its objectives, the activities of its linear and
 * quadratic rows, and by how much x misses bounds, integrality, rows, norms and SOS sets.
 * Activities feed the violation functions, and violations feed either an excess, where anything
 * above 1 is past the tolerance, or a yes/no check. The magnitudes of the summed terms are tracked
 * beside the sums, since they set how much rounding a check must forgive. Nothing is kept between
 * calls, and only settle_norm_results changes the point.
 */
#include "solve/evaluate.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "reformulate/pwl_function.h"
#include "solve/highs_units.h"
#include "solve/objectives.h"
#include "solve/proofs.h"

namespace pelmora::solve {

namespace {

// Objective 0 at x; the gradient of its linear and quadratic terms too where `gradient` is given.
double first_objective_value(const ModelData& d, const double* x, std::vector<double>* gradient) {
  int n = d.vars.size();
  double sum = d.obj_constant;
  for (int j = 0; j < n; ++j) sum += d.vars.obj[j] * x[j];
  const std::vector<int>&row = d.qobj_row, &col = d.qobj_col;
  const std::vector<double>& val = d.qobj_val;
  if (gradient) {
    gradient->assign(d.vars.obj.begin(), d.vars.obj.end());
    double* g = gradient->data();
    for (size_t t = 0; t < val.size(); ++t) {
      sum += val[t] * x[row[t]] * x[col[t]];
      // Both partial derivatives of q x_r x_c. On a diagonal term the two updates hit the same
      // entry and add up to 2 q x: 3 x^2 at x = 2 adds 12 to the sum, and 6 twice to the gradient.
      g[row[t]] += val[t] * x[col[t]];
      g[col[t]] += val[t] * x[row[t]];
    }
  } else {
    for (size_t t = 0; t < val.size(); ++t) sum += val[t] * x[row[t]] * x[col[t]];
  }
  // A piecewise-linear objective replaces its variable's linear one.
  const PiecewiseObjectives& p = d.pwl;
  for (size_t j = 0; p.count > 0 && j < p.list_of_var.size(); ++j) {
    int list = p.list_of_var[j];
    if (list < 0) continue;
    reformulate::PiecewiseFunction f{p.x.data() + p.points.begin(list), p.y.data() + p.points.begin(list),
                                     p.points.size(list)};
    // The loop over the linear costs has already counted this variable, so that share is taken out
    // again: with cost 2, x = 3 and f(3) = 10, the sum holds 6 and gains 4. The gradient keeps the
    // linear cost.
    sum += f.value(x[j], d.sense) - d.vars.obj[j] * x[j];
  }
  return sum;
}

}  // namespace

double objective_value(const ModelData& d, const double* x, std::vector<double>& gradient) {
  return first_objective_value(d, x, &gradient);
}

double objective_value(const ModelData& d, const double* x, int k) {
  if (k == 0) return first_objective_value(d, x, nullptr);
  int n = d.vars.size();
  double sum = d.objectives[k].constant;
  // Coefficient lists start at objective 1, hence k - 1. An objective without a list is worth its
  // constant alone, and columns past the end of a short list count as zero.
  if (static_cast<size_t>(k) <= d.objn_coef.size()) {
    const std::vector<double>& c = d.objn_coef[k - 1];
    for (size_t j = 0; j < c.size() && j < static_cast<size_t>(n); ++j) sum += c[j] * x[j];
  }
  return sum;
}

// Adds magnitudes, so that cancellation cannot hide the size of the sums: terms of 1e9 and -1e9
// give a value of 0 but 2e9 here.
double objective_terms(const ModelData& d, const double* x) {
  double sum = std::fabs(d.obj_constant);
  for (int j = 0; j < d.vars.size(); ++j) sum += std::fabs(d.vars.obj[j] * x[j]);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) sum += std::fabs(d.qobj_val[t] * x[d.qobj_row[t]] * x[d.qobj_col[t]]);
  return sum;
}

double objective_terms(const ModelData& d, const std::vector<int>& objectives, const double* x) {
  double sum = 0.0;
  for (int k : objectives) {
    double terms = 0.0;
    if (k == 0) {
      terms = objective_terms(d, x);
    } else {
      terms = std::fabs(d.objectives[k].constant);
      if (static_cast<size_t>(k) <= d.objn_coef.size()) {
        const std::vector<double>& c = d.objn_coef[k - 1];
        for (size_t j = 0; j < c.size() && j < static_cast<size_t>(d.vars.size()); ++j) terms += std::fabs(c[j] * x[j]);
      }
    }
    // A weight below 1 in magnitude does not shrink the terms: terms of 10 count as 10 under
    // weight 0.5, and as 30 under weight -3.
    sum += std::max(1.0, std::fabs(d.objectives[k].weight)) * terms;
  }
  return sum;
}

// True when the objective takes whole values wherever the integer columns do: whole costs on
// integer columns only, and a whole constant. Without `level` it judges objective 0, otherwise the
// level's blend.
bool integral_objective(const ModelData& d, const std::vector<int>* level) {
  std::vector<double> blend;
  const std::vector<double>* cost = &d.vars.obj;
  double constant = d.obj_constant;
  bool primary = true;
  if (level) {
    blended_objective(d, Level{0, *level}, blend, constant);
    cost = &blend;
    // Piecewise-linear and quadratic terms belong to objective 0, so they rule out a level only
    // when it contains that objective.
    primary = std::find(level->begin(), level->end(), 0) != level->end();
  }
  if ((primary && (d.pwl.count > 0 || !d.qobj_val.empty())) || constant != std::nearbyint(constant)) return false;
  for (int j = 0; j < d.vars.size(); ++j) {
    double c = (*cost)[j];
    // A continuous column without cost cannot make the value fractional.
    if (c == 0.0) continue;
    char t = d.vars.type[j];
    if ((t != 'I' && t != 'B' && t != 'N') || c != std::nearbyint(c)) return false;
  }
  return true;
}

double row_activity(const Rows& r, int i, const double* x) {
  double sum = 0.0;
  for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) sum += r.val[e] * x[r.col[e]];
  return sum;
}

std::pair<double, double> column_bounds(const Columns& v, int j) {
  // A binary's own bounds can tighten [0, 1] but not widen it: [-5, 0.5] becomes [0, 0.5].
  if (v.type[j] == 'B') return {std::max(v.lb[j], 0.0), std::min(v.ub[j], 1.0)};
  return {v.lb[j], v.ub[j]};
}

double bound_violation(const Columns& v, int j, double x) {
  char t = v.type[j];
  auto [lo, up] = column_bounds(v, j);
  double vio = std::max({lo - x, x - up, 0.0});
  // These types may also be zero outside their bounds, so the violation is the distance to the
  // nearer of the range and zero: for bounds [10, 20], x = 3 misses by 3, not 7.
  if ((t == 'S' || t == 'N') && vio > 0.0) vio = std::min(vio, std::fabs(x));
  return vio;
}

double integrality_violation(char type, double x) {
  if (type != 'I' && type != 'B' && type != 'N') return 0.0;
  return std::fabs(x - std::nearbyint(x));
}

double row_violation(const Rows& r, int i, double activity) {
  // An infinite side gives minus infinity and drops out of the maximum.
  return std::max({r.lo[i] - activity, activity - r.hi[i], 0.0});
}

double qconstr_activity(const QuadRows& q, int i, const double* x) {
  double sum = 0.0;
  for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) sum += q.lin_val[p] * x[q.lin_col[p]];
  for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) sum += q.qval[p] * x[q.qrow[p]] * x[q.qcol[p]];
  return sum;
}

double qconstr_violation(const QuadRows& q, int i, double activity) {
  switch (q.sense[i]) {
    case '<': return std::max(activity - q.rhs[i], 0.0);
    case '>': return std::max(q.rhs[i] - activity, 0.0);
    // Any other sense is treated as an equality, violated on both sides.
    default: return std::fabs(activity - q.rhs[i]);
  }
}

double row_excess(const Rows& r, const double* x, double feas_tol) {
  double excess = 0.0;
  for (int i = 0; i < r.size(); ++i) {
    // An infinite right-hand side is left out, as it would make the size infinite.
    double activity = 0.0, size = std::isfinite(r.rhs(i)) ? std::fabs(r.rhs(i)) : 0.0;
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      double term = r.val[e] * x[r.col[e]];
      activity += term;
      size += std::fabs(term);
    }
    // Violation in multiples of what is allowed for this row: 3e-6 against an allowance of 1e-6
    // gives 3.
    excess = std::max(excess, row_violation(r, i, activity) / (feas_tol + rounding_of(size)));
  }
  return excess;
}

double qconstr_size(const QuadRows& q, int i, const double* x) {
  double positive = 0.0, negative = 0.0;
  auto add = [&](double term) { (term > 0.0 ? positive : negative) += std::fabs(term); };
  for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) add(q.lin_val[p] * x[q.lin_col[p]]);
  for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) add(q.qval[p] * x[q.qrow[p]] * x[q.qcol[p]]);
  // Terms of 5 and -3 with a right-hand side of 2 give 5: the larger one-sided sum, not the total
  // of magnitudes.
  return std::max({positive, negative, std::fabs(q.rhs[i])});
}

double qconstr_room(const QuadRows& q, int i, const double* x, double feas_tol) {
  return std::max(feas_tol, kQuadraticShare * qconstr_size(q, i, x));
}

// The room is at least feas_tol, so a positive feas_tol keeps the division defined.
double qconstr_excess(const QuadRows& q, const double* x, double feas_tol) {
  double excess = 0.0;
  for (int i = 0; i < q.size(); ++i)
    excess = std::max(excess, qconstr_violation(q, i, qconstr_activity(q, i, x)) / qconstr_room(q, i, x, feas_tol));
  return excess;
}

namespace {

bool is_norm2(const GeneralConstraints& g, int k) { return g.type[k] == PMR_GENCONSTR_NORM && g.dval[k] == 2.0; }

double operands_norm(const GeneralConstraints& g, int k, const double* x) {
  double sum = 0.0;
  for (size_t p = g.entries.begin(k); p < g.entries.end(k); ++p) sum += x[g.col[p]] * x[g.col[p]];
  return std::sqrt(sum);
}

}  // namespace

double norm_excess(const GeneralConstraints& g, const double* x, double feas_tol) {
  double excess = 0.0;
  for (int k = 0; k < g.size(); ++k) {
    if (!is_norm2(g, k)) continue;
    double norm = operands_norm(g, k, x), result = x[g.var1[k]];
    excess = std::max(excess, std::fabs(result - norm) / (feas_tol + rounding_of(std::fabs(result) + norm)));
  }
  return excess;
}

void settle_norm_results(const GeneralConstraints& g, double* x) {
  // Goes in index order: an operand that is itself the result of an earlier norm is read already
  // settled, that of a later one as it was.
  for (int k = 0; k < g.size(); ++k)
    if (is_norm2(g, k)) x[g.var1[k]] = operands_norm(g, k, x);
}

bool keeps_sos(const SosSets& s, const double* x, double tol) {
  for (int k = 0; k < s.size(); ++k) {
    std::vector<std::pair<double, int>> members;
    for (size_t p = s.members.begin(k); p < s.members.end(k); ++p) members.emplace_back(s.weight[p], s.col[p]);
    // Weights set the order in which members count as neighbours; equal weights fall back on the
    // column index.
    std::sort(members.begin(), members.end());
    int first = -1, count = 0;
    for (int p = 0; p < static_cast<int>(members.size()); ++p) {
      if (std::fabs(x[members[p].second]) <= tol) continue;
      if (first < 0) first = p;
      ++count;
      // The nonzeros must fit in a window of type[k] consecutive members: for type 2, positions 1
      // and 3 are only two nonzeros, but 3 - 1 >= 2 fails.
      if (count > s.type[k] || p - first >= s.type[k]) return false;
    }
  }
  return true;
}

bool keeps_linear_model(const ModelData& d, const double* x, double feas_tol, double int_tol, double* rounding,
                        const HighsUnits* units) {
  // Must come first: a NaN compares false with any tolerance and could slip through the tests
  // below. On this exit `rounding` is not written.
  for (int j = 0; j < d.vars.size(); ++j)
    if (!std::isfinite(x[j])) return false;
  // Values far out are known to the rounding of the largest sums they meet
  // in: a solver's point brings them all together.
  double sums = rounding_at(d, x);
  if (rounding) *rounding = sums;
  bool in_units = units && units->active();
  for (int j = 0; j < d.vars.size(); ++j) {
    double tolerance = feas_tol * (in_units ? units->column(j) : 1.0) + sums;
    if (bound_violation(d.vars, j, x[j]) > tolerance || integrality_violation(d.vars.type[j], x[j]) > int_tol)
      return false;
  }
  for (int i = 0; i < d.rows.size(); ++i) {
    // Units can only widen a row's tolerance: a factor of 0.01 allows 100 times feas_tol, a factor
    // of 10 still allows feas_tol itself.
    double tolerance = feas_tol * (in_units ? std::max(1.0, 1.0 / units->of_row(i)) : 1.0) + sums;
    if (row_violation(d.rows, i, row_activity(d.rows, i, x)) > tolerance) return false;
  }
  return true;
}

// Takes the largest single sum of magnitudes, not their total: a column at 100 counts 200, a row
// with terms 150 and -150 counts 300, so 300 decides.
double rounding_at(const ModelData& d, const double* x) {
  double largest = 0.0;
  for (int j = 0; j < d.vars.size(); ++j) largest = std::max(largest, 2.0 * std::fabs(x[j]));
  const Rows& r = d.rows;
  for (int i = 0; i < r.size(); ++i) {
    double size = 0.0;
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) size += std::fabs(r.val[e] * x[r.col[e]]);
    largest = std::max(largest, size);
  }
  // An earlier level's objective is a row of a later level's runs.
  largest = std::max(largest, objective_terms(d, x));
  for (const std::vector<double>& c : d.objn_coef) {
    double size = 0.0;
    for (size_t j = 0; j < c.size() && j < static_cast<size_t>(d.vars.size()); ++j) size += std::fabs(c[j] * x[j]);
    largest = std::max(largest, size);
  }
  return rounding_of(largest);
}

// The same measure as rounding_at for a linear form, over its columns and rows only, with no
// objective.
double held_rounding(const LinearForm& f, const double* v) {
  double largest = 0.0;
  for (int j = 0; j < f.num_col(); ++j) largest = std::max(largest, 2.0 * std::fabs(v[j]));
  for (int i = 0; i < f.num_row(); ++i) {
    double size = 0.0;
    for (size_t k = f.row_start[i]; k < f.row_start[i + 1]; ++k) size += std::fabs(f.value[k] * v[f.index[k]]);
    largest = std::max(largest, size);
  }
  return rounding_of(largest);
}

// Tests the linear model without unit scaling, then the quadratic constraints against feas_tol
// alone, with neither the rounding nor the room that qconstr_excess grants. Norms and SOS sets are
// not looked at.
bool is_feasible(const ModelData& d, const double* x, double feas_tol, double int_tol) {
  if (!keeps_linear_model(d, x, feas_tol, int_tol)) return false;
  for (int i = 0; i < d.qconstrs.size(); ++i)
    if (qconstr_violation(d.qconstrs, i, qconstr_activity(d.qconstrs, i, x)) > feas_tol) return false;
  return true;
}

}  // namespace pelmora::solve
