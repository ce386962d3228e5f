#include "scip/routing.h"

#include "convex/forms.h"
#include "core/errors.h"
#include "solve/hessian.h"
#include "solve/highs_c.h"

namespace pelmora::scip {
namespace {

// PSDTol's default: the curvature a convex model may show by rounding.
constexpr double kDefaultPsdTol = 1e-6;

// Whether the objective and the quadratic constraints of `d` are convex with
// `tolerance` as the negative curvature allowed.
bool convex_at(const ModelData& d, double tolerance) {
  if (!d.qobj_val.empty()) {
    solve::HessianLower h = solve::lower_hessian(d.vars.size(), d.qobj_row, d.qobj_col, d.qobj_val);
    if (!solve::is_convex(h, d.vars.size(), d.sense, tolerance)) return false;
  }
  if (d.qconstrs.size() == 0) return true;
  try {
    convex::find_convex_parts(d, tolerance, false, 1.0);
  } catch (const Failure& f) {
    if (f.code() == PMR_ERROR_Q_NOT_PSD) return false;
    throw;
  }
  return true;
}

}  // namespace

Route choose_way(const ModelData& d, const ParamValues& p, bool integer) {
  Route r;
  if (p.get_dbl(P_PSDTol) > kDefaultPsdTol && !convex_at(d, kDefaultPsdTol)) {
    r.scip_first = true;
    r.reason = "the model is convex only by the PSDTol it was given";
    return r;
  }
  (void)integer;
  return r;
}

bool loop_left_open(const solve::LevelOutcome& last, int status, double seconds_left, std::string& why) {
  const solve::ApproximationOutcome& a = last.approximation;
  if (!a.used || seconds_left <= 0.0) return false;
  switch (a.verdict) {
    case solve::Verdict::Converged:
    case solve::Verdict::Stopped:
    case solve::Verdict::Unbounded: return false;
    case solve::Verdict::Failed:
      why = status == PMR_INFEASIBLE ? "the cutting-plane loop found a relaxation infeasible"
                                     : "the cutting-plane loop ended without an answer";
      return true;
    case solve::Verdict::Limit: break;
  }
  // A limit of the user's ends the solve there.
  if (last.stop != solve::StopReason::None) return false;
  switch (last.highs_status) {
    case kHighsModelStatusTimeLimit:
    case kHighsModelStatusIterationLimit:
    case kHighsModelStatusSolutionLimit: return false;
    default: break;
  }
  why = a.why.empty() ? "the cutting-plane loop stopped before converging" : cat("the cutting-plane loop stopped: ", a.why);
  return true;
}

}  // namespace pelmora::scip
