#include "solve/infeasible_or_unbounded.h"

#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"

namespace pelmora::solve {
int tell_infeasible_from_unbounded(Session& s, const CompiledModel& c, RunLimits limits,
                                   const std::vector<int>& objectives) {
  void* h = s.highs.get();
  double offset = 0.0;
  s.highs.check(Highs_getObjectiveOffset(h, &offset), "Highs_getObjectiveOffset");
  std::vector<double> cost = current_columns(s.highs).cost;
  s.message("Infeasible or unbounded: solving again without the objective to tell which\n");
  set_objective(s.highs, std::vector<double>(cost.size(), 0.0), 0.0);
  // Limits on objective values mean nothing without the objective.
  limits.cutoff = limits.best_bound_stop = 1e100;
  limits.best_objective_stop = -1e100;
  s.feasibility_only = true;
  int status = s.run(limits, objectives, c.is_mip());
  s.feasibility_only = false;
  s.take_incumbents();  // points of the run without objective, not solutions of the model
  int primal = kHighsSolutionStatusNone;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  set_objective(s.highs, cost, offset);
  if (primal == kHighsSolutionStatusFeasible) return kHighsModelStatusUnbounded;
  if (status == kHighsModelStatusInfeasible) return kHighsModelStatusInfeasible;
  return kHighsModelStatusUnboundedOrInfeasible;
}

}  // namespace pelmora::solve
