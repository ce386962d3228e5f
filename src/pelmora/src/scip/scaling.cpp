#include "scip/scaling.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"

namespace pelmora::scip {
namespace {

// Sizes within this factor of 1 are handed over as they are.
constexpr double kNear = 16.0;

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

}  // namespace

Units choose_units(const ModelData& d, const reformulate::Reformulation& r, const std::vector<double>& cost,
                   double size) {
  Units u;
  int n = d.vars.size();
  u.column.assign(n + r.columns.size(), 1.0);
  // Continuous columns (semi-continuous ones included) in a unit of their
  // bounds; integer columns keep theirs.
  for (int j = 0; j < n; ++j)
    if (d.vars.type[j] == 'C' || d.vars.type[j] == 'S') u.column[j] = unit_of(bound_size(d.vars.lb[j], d.vars.ub[j]));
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
  u.objective = 1.0 / unit_of(size > 0.0 && std::isfinite(size) ? size : typical);
  return u;
}

double objective_terms_size(const ModelData& d, const std::vector<double>& cost, const double* x) {
  double size = std::fabs(d.obj_constant);
  for (size_t j = 0; j < cost.size(); ++j) size += std::fabs(cost[j] * x[j]);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) size += std::fabs(d.qobj_val[t] * x[d.qobj_row[t]] * x[d.qobj_col[t]]);
  return size;
}

double row_factor(const std::vector<double>& values, double lhs, double rhs) {
  double largest = 0.0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  return 1.0 / unit_of(largest);
}

}  // namespace pelmora::scip
