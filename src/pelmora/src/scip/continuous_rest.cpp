#include "scip/continuous_rest.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "pelmora_c.h"
#include "scip/interior_point.h"

namespace pelmora::scip {
namespace {

bool taken(const ModelData& d) {
  if (d.qconstrs.size() == 0 || d.sos.size() > 0 || d.pwl.count > 0 || d.objectives.size() > 1) return false;
  for (int k = 0; k < d.gen.size(); ++k)
    if (d.gen.type[k] != PMR_GENCONSTR_NORM || d.gen.dval[k] != 2.0) return false;
  return std::none_of(d.vars.type.begin(), d.vars.type.end(), [](char t) { return t == 'S' || t == 'N'; });
}

}  // namespace

bool settle_continuous_rest(solve::Session& host, const ModelData& d, ScipPoint& best,
                            const std::function<double(const double*)>& level,
                            const std::function<double(const double*)>& size, double seconds_left) {
  if (best.held || !taken(d) || !(seconds_left > 0.0)) return false;
  int n = d.vars.size();
  const ParamValues& p = host.model.env().params;
  InteriorPointCall call;
  call.fixed.assign(n, NAN);
  for (int j = 0; j < n; ++j)
    if (d.vars.type[j] != 'C') call.fixed[j] = best.x[j];
  call.seconds_left = seconds_left;
  call.feasibility_tol = p.get_dbl(P_FeasibilityTol);
  call.objective_tol = p.get_dbl(P_BarQCPConvTol);
  call.psd_tol = p.get_dbl(P_PSDTol);
  InteriorPointAnswer a;
  try {
    a = solve_interior_point(host, d, call);
  } catch (const Failure& f) {
    if (f.code() == PMR_ERROR_Q_NOT_PSD) return false;  // convex only by a raised PSDTol: SCIP's as it is
    throw;
  }
  // A point that keeps the model is kept where it is no worse than SCIP's,
  // proved optimal for the assignment or not: SCIP's bound judges it.
  bool better = a.has_point() && d.sense * (level(a.x.data()) - best.level) <= 0.0;
  if (a.status != InteriorPointStatus::Optimal && !(a.status == InteriorPointStatus::Feasible && better)) return false;
  std::copy(a.x.begin(), a.x.end(), best.x.begin());
  best.objective = a.objective;
  best.level = level(best.x.data());
  best.size = size(best.x.data());
  best.held = true;
  return true;
}

}  // namespace pelmora::scip
