#include "scip/nlp_units.h"

#include <algorithm>
#include <cmath>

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

Units interior_point_units(const ModelData& d) {
  reformulate::Reformulation none;
  Units u = choose_units(d, none, d.vars.obj, d.obj_constant, 1.0);
  int n = d.vars.size();
  std::vector<double> rows = row_reach(d), sizes(n, 0.0);
  for (int j = 0; j < n; ++j) {
    double bounds = bound_size(d.vars.lb[j], d.vars.ub[j]);
    sizes[j] = bounds > 0.0 ? bounds : told(rows[j]) ? rows[j] : 0.0;
  }
  std::vector<double> before = sizes;
  reach_through_quadratics(d, sizes);
  for (int j = 0; j < n; ++j)
    if (before[j] == 0.0 && sizes[j] > 0.0) u.column[j] = power_unit(sizes[j]);
  // Ipopt's objective about 1 in size (SCIP's is about a thousand).
  u.objective /= 1024.0;
  return u;
}

}  // namespace pelmora::scip
