#include "scip/nlp_units.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pelmora_c.h"
#include "reformulate/reformulation.h"

namespace pelmora::scip {
namespace {

// Passes over the quadratic constraints: each may size a column from those
// sized in the pass before (x, then s, then t).
constexpr int kReachPasses = 3;

double bound_size(double lb, double ub) {
  double size = 0.0;
  for (double b : {lb, ub})
    if (std::fabs(b) < PMR_INFINITY) size = std::max(size, std::fabs(b));
  return size;
}

bool told(double size) { return size > 0.0 && std::isfinite(size); }

// The columns of quadratic constraint i that `sizes` leaves at 0, with
// their squares' coefficients, where each has a square of the constraint's
// sign (a ball's, or an ellipsoid's: the products among them are left
// out) and no linear term: none otherwise.
std::vector<std::pair<int, double>> only_squared(const QuadRows& q, int i, const std::vector<double>& sizes) {
  double sign = q.sense[i] == '>' ? -1.0 : 1.0;
  for (size_t e = q.lin.begin(i); e < q.lin.end(i); ++e)
    if (sizes[q.lin_col[e]] == 0.0 && q.lin_val[e] != 0.0) return {};
  std::vector<std::pair<int, double>> out;
  std::vector<int> unknown;
  for (size_t e = q.quad.begin(i); e < q.quad.end(i); ++e) {
    int a = q.qrow[e], b = q.qcol[e];
    for (int j : {a, b})
      if (sizes[j] == 0.0) unknown.push_back(j);
    if (a == b && sizes[a] == 0.0 && sign * q.qval[e] > 0.0) out.push_back({a, sign * q.qval[e]});
  }
  for (int j : unknown)
    if (std::none_of(out.begin(), out.end(), [j](const std::pair<int, double>& o) { return o.first == j; })) return {};
  return out;
}

// Sizes from the quadratic constraints, for the columns that `sizes` leaves
// at 0: where a constraint holds one such column alone (its other terms
// sized), the size at which its term in it matches the others and the side.
void reach_through_quadratics(const ModelData& d, std::vector<double>& sizes) {
  const QuadRows& q = d.qconstrs;
  for (int pass = 0; pass < kReachPasses; ++pass) {
    std::vector<double> found(sizes.size(), 0.0);
    for (int i = 0; i < q.size(); ++i) {
      int alone = -1;
      bool several = false;
      double total = std::fabs(q.rhs[i]), linear = 0.0, square = 0.0, product = 0.0;
      auto unknown = [&](int j) {
        if (sizes[j] > 0.0) return false;
        if (alone >= 0 && alone != j) several = true;
        alone = j;
        return true;
      };
      for (size_t e = q.lin.begin(i); e < q.lin.end(i); ++e) {
        int j = q.lin_col[e];
        if (unknown(j)) linear = std::max(linear, std::fabs(q.lin_val[e]));
        else total += std::fabs(q.lin_val[e]) * sizes[j];
      }
      for (size_t e = q.quad.begin(i); e < q.quad.end(i); ++e) {
        int a = q.qrow[e], b = q.qcol[e];
        double v = std::fabs(q.qval[e]);
        bool ua = unknown(a), ub = a != b && unknown(b);
        if (!ua && !ub) total += v * sizes[a] * sizes[b];
        else if (a == b) square = std::max(square, v);
        else if (ua && ub) several = true;
        else product = std::max(product, v * (ua ? sizes[b] : sizes[a]));
      }
      if (several && total > 0.0) {
        // A ball: unknown columns in squares alone, each within the root
        // of the side and the known terms over its square's coefficient.
        for (const auto& [j, v] : only_squared(q, i, sizes)) found[j] = std::max(found[j], std::sqrt(total / v));
        continue;
      }
      if (several || alone < 0 || !(total > 0.0)) continue;
      double size = 0.0;
      if (square > 0.0) size = std::sqrt(total / square);
      else if (product > 0.0) size = total / product;
      else if (linear > 0.0) size = total / linear;
      if (told(size)) found[alone] = std::max(found[alone], size);
    }
    bool any = false;
    for (size_t j = 0; j < sizes.size(); ++j)
      if (sizes[j] == 0.0 && found[j] > 0.0) {
        sizes[j] = found[j];
        any = true;
      }
    if (!any) return;
  }
}

}  // namespace

double power_unit(double size) {
  constexpr double kNear = 16.0;
  if (!(size > 0.0) || !std::isfinite(size) || (size <= kNear && size >= 1.0 / kNear)) return 1.0;
  return std::ldexp(1.0, static_cast<int>(std::lround(std::log2(size))));
}

Units interior_point_units(const ModelData& d, bool conic) {
  reformulate::Reformulation none;
  Units u = choose_units(d, none, d.vars.obj, d.obj_constant, 1.0);
  int n = d.vars.size();
  std::vector<double> rows = row_reach(d, {}, conic), sizes(n, 0.0);
  for (int j = 0; j < n; ++j) {
    double bounds = bound_size(d.vars.lb[j], d.vars.ub[j]);
    sizes[j] = bounds > 0.0 ? bounds : told(rows[j]) ? rows[j] : 0.0;
    if (conic && d.vars.type[j] == 'C' && bounds == 0.0 && told(rows[j])) u.column[j] = power_unit(rows[j]);
  }
  std::vector<double> before = sizes;
  reach_through_quadratics(d, sizes);
  for (int j = 0; j < n; ++j)
    if (before[j] == 0.0 && sizes[j] > 0.0) u.column[j] = power_unit(sizes[j]);
  // Ipopt's objective in a unit of its largest coefficient, columns in
  // their units: its gradient about 1 wherever the columns are about 1.
  double largest = 0.0;
  for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(d.vars.obj[j]) * u.column[j]);
  for (size_t t = 0; t < d.qobj_val.size(); ++t)
    largest = std::max(largest, std::fabs(d.qobj_val[t]) * u.column[d.qobj_row[t]] * u.column[d.qobj_col[t]]);
  u.objective = largest > 0.0 ? 1.0 / power_unit(largest) : 1.0;
  return u;
}

}  // namespace pelmora::scip
