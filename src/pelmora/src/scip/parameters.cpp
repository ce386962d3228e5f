/*
 * Turns the caller's parameter values into SCIP settings for one run, passing each SCIP status to
 * the session's check. Counts already used by earlier runs are taken off the node and iteration
 * limits first, and objective values are multiplied into SCIP's objective unit. What the caller
 * must know or hold itself comes back in ScipLimits.
 */
#include "scip/parameters.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_options.h"

namespace pelmora::scip {
namespace {

constexpr double kNoLimit = 1e100;
constexpr double kLargestTime = 1e20;  // SCIP's largest time limit
// SCIP's feasibility tolerance is at most this share of MIPGap, and no finer
// than kFinestTolerance.
constexpr double kGapShare = 0.1;

void set_real(ScipSession& s, const char* name, double value) {
  s.check(s.api.SCIPsetRealParam(s.get(), name, value), "SCIPsetRealParam");
}

void set_longint(ScipSession& s, const char* name, Longint value) {
  s.check(s.api.SCIPsetLongintParam(s.get(), name, value), "SCIPsetLongintParam");
}

void set_int(ScipSession& s, const char* name, int value) {
  s.check(s.api.SCIPsetIntParam(s.get(), name, value), "SCIPsetIntParam");
}

// A count limit left after `used`: -1 for none, else at least 0.
Longint count_left(double limit, double used) {
  // The floor at 0 keeps a spent limit from reading as none: 1000 with 1001 used would otherwise
  // give -1.
  if (limit >= kNoLimit) return -1;
  return static_cast<Longint>(std::max(0.0, std::floor(limit - used)));
}

}  // namespace

ScipLimits set_parameters(ScipSession& s, const ParamValues& p, const ScipModel& m, int sense, double seconds_left,
                          bool first_level, double nodes_used, double iterations_used, bool finest) {
  ScipLimits out;
  // Absolute objective values need this factor, while the relative gap is a ratio and goes over
  // unchanged. With a factor of 0.5, a MIPGapAbs of 0.01 becomes 0.005.
  double scale = m.units.objective;
  // Time already overrun becomes 0, and an infinite time left becomes SCIP's largest.
  set_real(s, "limits/time", std::isfinite(seconds_left) ? std::clamp(seconds_left, 0.0, kLargestTime) : kLargestTime);
  set_longint(s, "limits/totalnodes", count_left(p.get_dbl(P_NodeLimit), nodes_used));
  int solutions = p.get_int(P_SolutionLimit);
  set_int(s, "limits/solutions", solutions >= 2000000000 ? -1 : solutions);
  set_int(s, "limits/maxsol", std::max(100, p.get_int(P_PoolSolutions)));
  set_real(s, "limits/gap", p.get_dbl(P_MIPGap));
  set_real(s, "limits/absgap", p.get_dbl(P_MIPGapAbs) * scale);
  if (first_level) {
    double cutoff = p.get_dbl(P_Cutoff);
    if (solve::RunLimits::active(cutoff)) {
      s.check(s.api.SCIPsetObjlimit(s.get(), cutoff * scale), "SCIPsetObjlimit");
      out.cutoff = true;
    }
    double best_objective = p.get_dbl(P_BestObjStop), best_bound = p.get_dbl(P_BestBdStop);
    if (solve::RunLimits::active(best_objective)) set_real(s, "limits/primal", best_objective * scale);
    if (solve::RunLimits::active(best_bound)) set_real(s, "limits/dual", best_bound * scale);
  } else {
    // An earlier run's limits on the objective stay with SCIP until reset
    // (its objective limit: none is the sense's infinity).
    for (const char* name : {"limits/primal", "limits/dual"})
      s.check(s.api.SCIPresetParam(s.get(), name), "SCIPresetParam");
    s.check(s.api.SCIPsetObjlimit(s.get(), sense * s.api.SCIPinfinity(s.get())), "SCIPsetObjlimit");
  }
  // With both tolerances at 1e-6, a MIPGap of 1e-4 allows 1e-5 and the result stays 1e-6; a MIPGap
  // of 1e-6 lowers it to 1e-7, and one of 0 to 1e-9.
  out.feasibility_tol = finest ? kFinestTolerance
                               : std::min({p.get_dbl(P_FeasibilityTol), p.get_dbl(P_IntFeasTol),
                                           std::max(kFinestTolerance, kGapShare * p.get_dbl(P_MIPGap))});
  set_real(s, "numerics/feastol", out.feasibility_tol);
  set_real(s, "numerics/dualfeastol", p.get_dbl(P_OptimalityTol));
  set_int(s, "randomization/randomseedshift", p.get_int(P_Seed));
  if (p.get_int(P_Presolve) == 0)
    s.check(s.api.SCIPsetPresolving(s.get(), kSettingOff, kTrue), "SCIPsetPresolving");
  set_int(s, "display/verblevel", p.get_int(P_OutputFlag) == 0 ? 0 : 4);
  double iterations = p.get_dbl(P_IterationLimit);
  if (iterations < kNoLimit) {
    // The two values differ once the limit is spent: with 500 allowed and 500 used, the caller
    // gets 0 but SCIP's limit per LP is 1.
    out.iteration_limit = std::max(0.0, iterations - iterations_used);
    set_longint(s, "lp/iterlim", static_cast<Longint>(std::max(1.0, out.iteration_limit)));
  }
  return out;
}

}  // namespace pelmora::scip
