#include "scip/scaling.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "scip/centring.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

// Sizes within this factor of 1 are handed over as they are.
constexpr double kNear = 16.0;
// The size of the objective as SCIP gets it: its epigraph holds to SCIP's
// absolute feasibility tolerance, 1e-9 of this (and SCIP's searches were as
// fast or faster than with an objective of size 1 on the families measured).
constexpr double kObjectiveSize = 1024.0;
// The largest objective coefficient SCIP gets, and the share of the sizes
// of the numbers that meet in a sum that its rounding may leave.
constexpr double kLargestCoefficient = 1e9, kRounding = 1e-12;

// The power of 2 nearest `size` (exact in floating point, so that scaling
// and unscaling lose nothing), or 1 for sizes near 1 and for none.
double unit_of(double size) {
  if (!(size > 0.0) || !std::isfinite(size) || (size <= kNear && size >= 1.0 / kNear)) return 1.0;
  return std::ldexp(1.0, static_cast<int>(std::lround(std::log2(size))));
}

// The larger finite magnitude of two bounds (0: none).
double bound_size(double lb, double ub) {
  double size = 0.0;
  for (double b : {lb, ub})
    if (std::fabs(b) < PMR_INFINITY) size = std::max(size, std::fabs(b));
  return size;
}

// Per model column, the largest size of its coefficients in the rows and
// the quadratic constraints, a square's coefficient by its root.
std::vector<double> coefficient_sizes(const ModelData& d) {
  std::vector<double> size(d.vars.size(), 0.0);
  auto see = [&](int j, double v) { size[j] = std::max(size[j], std::fabs(v)); };
  const Rows& r = d.rows;
  for (size_t e = 0; e < r.col.size(); ++e) see(r.col[e], r.val[e]);
  const QuadRows& q = d.qconstrs;
  for (size_t e = 0; e < q.lin_col.size(); ++e) see(q.lin_col[e], q.lin_val[e]);
  for (size_t e = 0; e < q.qval.size(); ++e)
    if (q.qrow[e] == q.qcol[e]) see(q.qrow[e], std::sqrt(std::fabs(q.qval[e])));
  return size;
}

// The size of the objective near its optimum as its terms of single
// columns tell it: for each square q x^2 beside a cost c x that is not
// centred, the value of q x^2 + c x at its minimiser within the column's
// bounds; for the cost of an integer column, its value at the farther bound;
// the largest of them and the constant the centred squares leave. 0 where
// none tells anything.
double lone_terms_size(const ModelData& d, const std::vector<double>& cost, double offset, double q_weight) {
  int n = d.vars.size();
  Centring centring = centre_squares(d, cost, q_weight);
  std::vector<double> left = cost;
  double constant = offset, involved = std::fabs(offset);
  leave_to_squares(centring, left, constant);
  for (int j = 0; j < n; ++j)
    if (centring.centred(j)) involved += std::fabs(centring.square[j] * centring.centre[j] * centring.centre[j]);
  // What the centred squares leave of the constant is known to its rounding.
  if (std::fabs(constant) <= kRounding * involved) constant = 0.0;
  std::vector<double> square(n, 0.0);
  for (size_t t = 0; t < d.qobj_val.size(); ++t)
    if (d.qobj_row[t] == d.qobj_col[t]) square[d.qobj_row[t]] += d.sense * q_weight * d.qobj_val[t];
  double size = std::fabs(constant);
  for (int j = 0; j < n && j < static_cast<int>(cost.size()); ++j) {
    if (centring.centred(j)) continue;
    double q = square[j], c = d.sense * left[j];
    auto [lo, up] = solve::column_bounds(d.vars, j);
    if (d.vars.type[j] == 'S' || d.vars.type[j] == 'N') {
      lo = std::min(lo, 0.0);
      up = std::max(up, 0.0);
    }
    if (q > 0.0 && c != 0.0) {
      double at = std::clamp(-c / (2.0 * q), std::max(lo, -PMR_INFINITY), std::min(up, PMR_INFINITY));
      size = std::max(size, std::fabs(q * at * at + c * at));
    } else if (q == 0.0 && c != 0.0 && d.vars.type[j] != 'C' && d.vars.type[j] != 'S') {
      double reach = bound_size(lo, up);
      if (reach < PMR_INFINITY) size = std::max(size, std::fabs(c) * reach);
    }
  }
  return size;
}

// Per column without finite bounds whose rows tell nothing (sizes[j] 0),
// the size a quadratic constraint lets it reach where it stands there
// alone, linearly or in a product with a column of known size: the side
// and the other terms at `sizes` over its coefficient (s in x^2 <= s z is
// about x's size squared). 0 where none tells.
std::vector<double> quadratic_reach(const ModelData& d, const std::vector<double>& sizes) {
  const QuadRows& q = d.qconstrs;
  std::vector<double> reach(d.vars.size(), 0.0);
  for (int i = 0; i < q.size(); ++i) {
    int alone = -1, unknown = 0;
    double total = std::fabs(q.rhs[i]), coefficient = 0.0;
    auto see = [&](int j, double size_of_rest, double v) {
      if (sizes[j] > 0.0) return false;
      if (alone != j) ++unknown;
      alone = j;
      coefficient = std::max(coefficient, std::fabs(v) * size_of_rest);
      return true;
    };
    for (size_t e = q.lin.begin(i); e < q.lin.end(i); ++e)
      if (!see(q.lin_col[e], 1.0, q.lin_val[e])) total += std::fabs(q.lin_val[e]) * sizes[q.lin_col[e]];
    for (size_t e = q.quad.begin(i); e < q.quad.end(i); ++e) {
      int a = q.qrow[e], b = q.qcol[e];
      if (sizes[a] > 0.0 && sizes[b] > 0.0) total += std::fabs(q.qval[e]) * sizes[a] * sizes[b];
      else if (a != b && sizes[a] > 0.0) see(b, sizes[a], q.qval[e]);
      else if (a != b && sizes[b] > 0.0) see(a, sizes[b], q.qval[e]);
      else unknown = 2;
    }
    if (unknown == 1 && coefficient > 0.0 && total > 0.0)
      reach[alone] = std::max(reach[alone], total / coefficient);
  }
  return reach;
}

}  // namespace

Units choose_units(const ModelData& d, const reformulate::Reformulation& r, const std::vector<double>& cost,
                   double offset, double q_weight, double size) {
  Units u;
  int n = d.vars.size();
  u.column.assign(n + r.columns.size(), 1.0);
  // Continuous columns (semi-continuous ones included) in a unit of their
  // bounds; integer columns keep theirs.
  for (int j = 0; j < n; ++j)
    if (d.vars.type[j] == 'C' || d.vars.type[j] == 'S') u.column[j] = unit_of(bound_size(d.vars.lb[j], d.vars.ub[j]));
  // A continuous column without finite bounds in a unit of the size its
  // rows let it reach (x <= u z with z binary: u), else in the unit that
  // brings its largest coefficient near 1 (the root of its square's). (In
  // the latter, lots x <= 7e5 z in a cone were 1e-6 against z in SCIP's
  // rows, and SCIP proved a worse point optimal.)
  // A column whose rows tell nothing that way (y = b'x over continuous x)
  // in a unit of what the sizes found for the others tell.
  std::vector<double> coefficients = coefficient_sizes(d), sizes(n, 0.0), rows = row_reach(d);
  auto told = [](double size) { return size > 0.0 && std::isfinite(size); };
  for (int j = 0; j < n; ++j) {
    if (d.vars.type[j] != 'C' && d.vars.type[j] != 'S') continue;
    double bounds = bound_size(d.vars.lb[j], d.vars.ub[j]);
    sizes[j] = bounds > 0.0 ? bounds : told(rows[j]) ? rows[j] : 0.0;
  }
  std::vector<double> through = row_reach(d, sizes);
  // Else in a unit of what its quadratic constraints let it reach, the
  // integer columns counted at their bounds: s in x^2 <= s z with x near
  // 1e6 in a unit of 1 was 1e-13 beside x in SCIP's row, and SCIP's LP
  // dropped it (its bound 15 % below the optimum).
  std::vector<double> known = sizes;
  for (int j = 0; j < n; ++j)
    if (d.vars.type[j] != 'C' && d.vars.type[j] != 'S') {
      auto [lo, up] = solve::column_bounds(d.vars, j);  // a binary's in [0, 1]
      double far = std::max(std::fabs(lo), std::fabs(up));
      known[j] = far < PMR_INFINITY ? far : 0.0;
    }
  std::vector<double> squared = quadratic_reach(d, known);
  for (int j = 0; j < n; ++j) {
    if (d.vars.type[j] != 'C' || bound_size(d.vars.lb[j], d.vars.ub[j]) != 0.0) continue;
    if (told(rows[j])) u.column[j] = unit_of(rows[j]);
    else if (told(through[j])) u.column[j] = unit_of(through[j]);
    else if (told(squared[j])) u.column[j] = unit_of(squared[j]);
    else if (coefficients[j] > 0.0) u.column[j] = 1.0 / unit_of(coefficients[j]);
  }
  // A column with bounds that its rows keep within less (a factor y = b'x
  // within +-1e8 over lots of 4e5) in a unit of that reach, the others
  // counted at what their rows let them reach: in a unit of its bounds, SCIP's
  // point gained beyond MIPGap by leaning on its tolerances, and within
  // +-1e10 it found no point in a minute.
  std::vector<double> reached(n, 0.0);
  for (int j = 0; j < n; ++j)
    if ((d.vars.type[j] == 'C' || d.vars.type[j] == 'S') && told(rows[j])) reached[j] = rows[j];
  std::vector<double> within = row_reach(d, reached);
  for (int j = 0; j < n; ++j) {
    double bounds = bound_size(d.vars.lb[j], d.vars.ub[j]);
    double reach = told(rows[j]) ? rows[j] : within[j];
    if (d.vars.type[j] == 'C' && bounds > 0.0 && told(reach) && reach < bounds) u.column[j] = unit_of(reach);
  }
  for (int k = 0; k < r.columns.size(); ++k)
    if (r.columns.type[k] == 'C') u.column[n + k] = unit_of(bound_size(r.columns.lb[k], r.columns.ub[k]));
  // The objective in a unit of its coefficients' size, columns in theirs:
  // the middle (geometric) of the largest and the smallest, so that neither
  // the small ones fall below SCIP's epsilon nor the large ones swamp it.
  double largest = 0.0, smallest = INFINITY;
  auto see = [&](double v) {
    v = std::fabs(v);
    if (v == 0.0 || !std::isfinite(v)) return;
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  };
  for (int j = 0; j < n && j < static_cast<int>(cost.size()); ++j) see(cost[j] * u.column[j]);
  for (int k = 0; k < r.columns.size(); ++k) see(r.columns.obj[k] * u.column[n + k]);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) see(d.qobj_val[t] * u.column[d.qobj_row[t]] * u.column[d.qobj_col[t]]);
  double typical = largest > 0.0 ? std::sqrt(largest * smallest) : 1.0;
  if (!(size > 0.0 && std::isfinite(size))) size = lone_terms_size(d, cost, offset, q_weight);
  u.objective_size = unit_of(size > 0.0 && std::isfinite(size) ? size : typical);
  // No coefficient beyond kLargestCoefficient in SCIP's units.
  if (largest > 0.0) u.objective_size = std::max(u.objective_size, unit_of(kObjectiveSize * largest / kLargestCoefficient));
  u.objective = kObjectiveSize / u.objective_size;
  return u;
}


std::vector<double> row_reach(const ModelData& d, const std::vector<double>& sizes, bool least) {
  const Columns& v = d.vars;
  const Rows& r = d.rows;
  std::vector<double> reach(v.size(), 0.0);
  for (int i = 0; i < r.size(); ++i) {
    double side = 0.0;
    for (double s : {r.lo[i], r.hi[i]})
      if (std::fabs(s) < PMR_INFINITY) side = std::max(side, std::fabs(s));
    double integers = 0.0;
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      int k = r.col[e];
      if (v.type[k] == 'C' || v.type[k] == 'S') {
        if (static_cast<size_t>(k) < sizes.size()) integers += std::fabs(r.val[e]) * sizes[k];
        continue;
      }
      auto [lo, up] = solve::column_bounds(v, k);  // a binary's in [0, 1]
      double far = std::max(std::fabs(lo), std::fabs(up));
      integers += far >= PMR_INFINITY ? INFINITY : std::fabs(r.val[e]) * far;
    }
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      if (r.val[e] == 0.0) continue;
      double told = (side + integers) / std::fabs(r.val[e]);
      double& at = reach[r.col[e]];
      at = least && at > 0.0 && told > 0.0 ? std::min(at, told) : std::max(at, told);
    }
  }
  return reach;
}

double row_factor(const std::vector<double>& values, double lhs, double rhs) {
  double largest = 0.0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  return 1.0 / unit_of(largest);
}

}  // namespace pelmora::scip
