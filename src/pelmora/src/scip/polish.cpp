#include "scip/polish.h"

#include <cmath>

#include "core/errors.h"
#include "reformulate/reformulation.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/highs_instance.h"

namespace pelmora::scip {

Polisher::Polisher(const ModelData& d, const ParamValues& p) : d_(d), p_(p) {
  able_ = d.objectives.size() == 1 && d.qconstrs.size() == 0 && !reformulate::needs_reformulation(d);
}

bool Polisher::keeps(const std::vector<double>& x) const {
  return solve::keeps_linear_model(d_, x.data(), p_.get_dbl(P_FeasibilityTol), p_.get_dbl(P_IntFeasTol));
}

bool Polisher::polish(std::vector<double>& x) const {
  if (!able_) return false;
  double tol = p_.get_dbl(P_FeasibilityTol);
  try {
    // The continuous relaxation, its integer values held.
    solve::CompiledModel c = solve::compile(d_, true, p_.get_dbl(P_PSDTol));
    const Columns& v = d_.vars;
    for (int j = 0; j < v.size(); ++j) {
      char type = v.type[j];
      bool off = (type == 'S' || type == 'N') && std::fabs(x[j]) <= tol;
      if (off) {
        c.col_lower[j] = c.col_upper[j] = 0.0;
      } else if (type == 'B' || type == 'I' || type == 'N') {
        c.col_lower[j] = c.col_upper[j] = std::nearbyint(x[j]);
      } else if (type == 'S') {
        c.col_lower[j] = solve::highs_value(v.lb[j]);
        c.col_upper[j] = solve::highs_value(v.ub[j]);
      }
    }
    solve::HighsInstance highs;
    highs.set_bool("output_flag", false);
    solve::pass_model(c, highs);
    if (Highs_run(highs.get()) == kHighsStatusError || Highs_getModelStatus(highs.get()) != kHighsModelStatusOptimal)
      return false;
    std::vector<double> polished;
    // The best point for these integer values that keeps the model (SCIP's
    // may seem better only where it leans on its tolerances).
    if (!solve::feasible_solution(highs, v.size(), polished) || !keeps(polished)) return false;
    x.swap(polished);
    return true;
  } catch (const Failure&) {
    return false;  // HiGHS cannot take it: SCIP's point stands
  }
}

}  // namespace pelmora::scip
