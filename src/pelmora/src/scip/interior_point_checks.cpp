#include "scip/interior_point_checks.h"

#include <algorithm>
#include <cmath>

#include "solve/evaluate.h"

namespace pelmora::scip {

void onto_bounds(const ModelData& d, const InteriorPointCall& call, std::vector<double>& x) {
  for (int j = 0; j < d.vars.size(); ++j) {
    if (is_fixed(call, j)) x[j] = call.fixed[j];
    else x[j] = std::clamp(x[j], d.vars.lb[j], d.vars.ub[j]);
  }
}

int settle_norms(const ModelData& d, const convex::ConvexParts& parts, const InteriorPointCall& call,
                 std::vector<double>& x) {
  double before = solve::objective_value(d, x.data(), 0);
  int first = -1;
  for (int r = 0; r < static_cast<int>(parts.rows.size()); ++r) {
    const convex::ConvexRow& row = parts.rows[r];
    if (row.source != convex::Source::GenConstr) continue;
    double norm = std::sqrt(std::max(0.0, row.p_value(x.data())));
    if (x[row.y] - norm <= call.feasibility_tol) continue;
    if (first < 0) first = r;
    x[row.y] = norm;
  }
  if (first < 0) return -1;
  double after = solve::objective_value(d, x.data(), 0);
  bool worse = d.sense * (after - before) > call.feasibility_tol * std::max(1.0, std::fabs(before));
  return worse ? first : -1;
}

bool keeps_model(const ModelData& d, const convex::ConvexParts& parts, double tol, const std::vector<double>& x) {
  for (int j = 0; j < d.vars.size(); ++j)
    if (!(x[j] >= d.vars.lb[j] - tol && x[j] <= d.vars.ub[j] + tol)) return false;
  if (solve::row_excess(d.rows, x.data(), tol) > 1.0) return false;
  if (d.qconstrs.size() > 0 && solve::qconstr_excess(d.qconstrs, x.data(), tol) > 1.0) return false;
  for (const convex::ConvexRow& row : parts.rows) {
    if (row.source != convex::Source::GenConstr) continue;
    double norm = std::sqrt(std::max(0.0, row.p_value(x.data())));
    if (std::fabs(x[row.y] - norm) > tol * std::max(1.0, norm)) return false;
  }
  return true;
}

}  // namespace pelmora::scip
