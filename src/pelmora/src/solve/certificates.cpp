#include "solve/certificates.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "reformulate/reformulation.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/session.h"

namespace pelmora::solve {
namespace {

// Relative size of what counts as zero in a proof computed in floating point.
constexpr double kTolerance = 1e-9;

bool finite(double v) { return v > -1e100 && v < 1e100; }

double largest_magnitude(const std::vector<double>& values) {
  double s = 0.0;
  for (double v : values) s = std::max(s, std::fabs(v));
  return s;
}

// Checks the multipliers y (tiny ones of the wrong sign become 0) and
// computes the proof's violation; false when they prove nothing.
bool check_farkas(const ModelData& d, std::vector<double>& y, double& proof) {
  const Rows& r = d.rows;
  const Columns& v = d.vars;
  double scale = largest_magnitude(y);
  if (scale == 0.0) return false;
  double rhs = 0.0;
  for (int i = 0; i < r.size(); ++i) {
    double& yi = y[i];
    bool wrong = (yi > 0 && !finite(r.hi[i])) || (yi < 0 && !finite(r.lo[i]));
    if (wrong) {
      if (std::fabs(yi) > kTolerance * scale) return false;
      yi = 0.0;
    }
    if (yi != 0.0) rhs += yi * (yi > 0 ? r.hi[i] : r.lo[i]);
  }
  std::vector<double> z(v.size(), 0.0);
  double coefficient = 0.0;
  for (int i = 0; i < r.size(); ++i)
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      z[r.col[e]] += y[i] * r.val[e];
      coefficient = std::max(coefficient, std::fabs(r.val[e]));
    }
  double zero = kTolerance * scale * std::max(coefficient, 1.0);
  double least = 0.0;
  for (int j = 0; j < v.size(); ++j) {
    if (std::fabs(z[j]) <= zero) continue;
    double bound = z[j] > 0 ? v.lb[j] : v.ub[j];
    if (!finite(bound)) return false;
    least += z[j] * bound;
  }
  proof = least - rhs;
  return proof > kTolerance * std::max(1.0, std::fabs(rhs));
}

bool check_ray(const ModelData& d, const std::vector<double>& ray) {
  const Rows& r = d.rows;
  const Columns& v = d.vars;
  double scale = largest_magnitude(ray);
  if (scale == 0.0) return false;
  double zero = kTolerance * scale;
  for (int j = 0; j < v.size(); ++j)
    if ((finite(v.lb[j]) && ray[j] < -zero) || (finite(v.ub[j]) && ray[j] > zero)) return false;
  for (int i = 0; i < r.size(); ++i) {
    double change = 0.0, size = 0.0;
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      change += r.val[e] * ray[r.col[e]];
      size = std::max(size, std::fabs(r.val[e]));
    }
    double row_zero = zero * std::max(size, 1.0);
    if ((finite(r.hi[i]) && change > row_zero) || (finite(r.lo[i]) && change < -row_zero)) return false;
  }
  double gain = 0.0, size = 0.0;
  for (int j = 0; j < v.size(); ++j) {
    gain += v.obj[j] * ray[j];
    size = std::max(size, std::fabs(v.obj[j]));
  }
  return d.sense * gain < -zero * std::max(size, 1.0);
}

bool all_zero(const std::vector<double>& values, size_t begin, size_t end) {
  return std::all_of(values.begin() + begin, values.begin() + end, [](double v) { return v == 0.0; });
}

// HiGHS proves nothing for a model whose matrix is empty. A row without terms
// whose sides exclude 0 by more than `tol` is a proof by itself (the one
// violated most is taken); false when there is none.
bool constant_row_farkas(const ModelData& d, double tol, std::vector<double>& y) {
  const Rows& r = d.rows;
  int worst = -1;
  double most = tol;
  for (int i = 0; i < r.size(); ++i) {
    if (!all_zero(r.val, r.offsets.begin(i), r.offsets.end(i))) continue;
    double below = finite(r.lo[i]) ? r.lo[i] : 0.0, above = finite(r.hi[i]) ? -r.hi[i] : 0.0;
    if (std::max(below, above) > most) {
      most = std::max(below, above);
      worst = i;
    }
  }
  if (worst < 0) return false;
  y.assign(r.size(), 0.0);
  y[worst] = finite(r.lo[worst]) && r.lo[worst] > tol ? -1.0 : 1.0;
  return true;
}

// A column in no row and no quadratic constraint that the objective drives
// towards a missing bound.
bool free_column_ray(const ModelData& d, std::vector<double>& ray) {
  const Columns& v = d.vars;
  std::vector<char> in_rows(v.size(), 0);
  for (size_t e = 0; e < d.rows.col.size(); ++e)
    if (d.rows.val[e] != 0.0) in_rows[d.rows.col[e]] = 1;
  const QuadRows& q = d.qconstrs;
  for (const std::vector<int>* cols : {&q.lin_col, &q.qrow, &q.qcol})
    for (int j : *cols) in_rows[j] = 1;
  for (int j = 0; j < v.size(); ++j) {
    double rise = d.sense * v.obj[j];  // the objective improves as x_j moves against it
    if (in_rows[j] || rise == 0.0 || finite(rise > 0.0 ? v.lb[j] : v.ub[j])) continue;
    ray.assign(v.size(), 0.0);
    ray[j] = rise > 0.0 ? -1.0 : 1.0;
    return true;
  }
  return false;
}

// HiGHS's multipliers in the sign convention of FarkasDual.
bool highs_farkas(Session& s, std::vector<double>& y) {
  void* h = s.highs.get();
  std::vector<double> ray(std::max(Highs_getNumRow(h), s.data.rows.size()));
  int has = 0;
  if (Highs_getDualRay(h, &has, ray.data()) != kHighsStatusOk || !has) {
    // The barrier and the primal simplex leave none: the dual simplex finds one.
    s.highs.set_string("solver", "simplex");
    s.highs.set_int("simplex_strategy", 1);
    s.highs.set_string("presolve", "off");
    if (s.run(RunLimits(), {}, false) != kHighsModelStatusInfeasible) return false;
    if (Highs_getDualRay(h, &has, ray.data()) != kHighsStatusOk || !has) return false;
  }
  // HiGHS's ray has the opposite sign: y'A x >= y'b.
  y.resize(s.data.rows.size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = ray[i] == 0.0 ? 0.0 : -ray[i];
  return true;
}

bool highs_ray(Session& s, std::vector<double>& ray) {
  void* h = s.highs.get();
  ray.assign(std::max(Highs_getNumCol(h), s.data.vars.size()), 0.0);
  int has = 0;
  if (Highs_getPrimalRay(h, &has, ray.data()) != kHighsStatusOk || !has) return false;
  ray.resize(s.data.vars.size());
  return true;
}

void add_farkas(Solution& sol, Session& s) {
  std::vector<double> y;
  double tol = s.model.env().params.get_dbl(P_FeasibilityTol);
  if (!constant_row_farkas(s.data, tol, y) && !highs_farkas(s, y)) return;
  double proof = 0.0;
  if (!check_farkas(s.data, y, proof)) return;
  sol.element_number[A_FarkasDual] = std::move(y);
  sol.model_number[A_FarkasProof] = proof;
}

void add_ray(Solution& sol, Session& s) {
  std::vector<double> ray;
  // HiGHS gives none for a model without rows with terms.
  if (!highs_ray(s, ray) && !free_column_ray(s.data, ray)) return;
  if (check_ray(s.data, ray)) sol.element_number[A_UnbdRay] = std::move(ray);
}

}  // namespace

void add_certificates(Solution& sol, Session& s, const CompiledModel& c) {
  if (c.is_mip() || c.is_qp() || s.model.env().params.get_int(P_InfUnbdInfo) == 0) return;
  if (sol.status == PMR_INFEASIBLE) add_farkas(sol, s);
  // The objective of a reformulated model is not the user's linear one.
  else if (sol.status == PMR_UNBOUNDED && !reformulate::needs_reformulation(s.data)) add_ray(sol, s);
}

}  // namespace pelmora::solve
