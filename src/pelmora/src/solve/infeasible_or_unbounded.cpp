#include "solve/infeasible_or_unbounded.h"

#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/settle.h"

namespace pelmora::solve {
int tell_infeasible_from_unbounded(Session& s, const CompiledModel& c, const std::function<RunLimits()>& options,
                                   const std::vector<int>& objectives) {
  double offset = 0.0;
  s.highs.check(Highs_getObjectiveOffset(s.highs.get(), &offset), "Highs_getObjectiveOffset");
  std::vector<double> cost = current_columns(s.highs).cost;
  s.message("Infeasible or unbounded: solving again without the objective to tell which\n");
  set_objective(s.highs, std::vector<double>(cost.size(), 0.0), 0.0);
  // Limits on objective values mean nothing without the objective.
  std::function<RunLimits()> without_objective = [&options] {
    RunLimits limits = options();
    limits.cutoff = limits.best_bound_stop = 1e100;
    limits.best_objective_stop = -1e100;
    return limits;
  };
  s.feasibility_only = true;
  int status = s.run(without_objective(), objectives, c.is_mip());
  // Its "infeasible" is checked on the rows alone: the objective put back
  // would make a check of it solve another model, perhaps unbounded.
  if (status == kHighsModelStatusInfeasible) status = settle_answer(s, c, status, without_objective, objectives);
  s.feasibility_only = false;
  s.take_incumbents();  // points of the runs without objective, not solutions of the model
  // The check may have put another instance in HiGHS's place.
  int primal = kHighsSolutionStatusNone;
  Highs_getIntInfoValue(s.highs.get(), "primal_solution_status", &primal);
  set_objective(s.highs, cost, offset);
  if (primal == kHighsSolutionStatusFeasible) return kHighsModelStatusUnbounded;
  if (status == kHighsModelStatusInfeasible) return kHighsModelStatusInfeasible;
  return kHighsModelStatusUnboundedOrInfeasible;
}

}  // namespace pelmora::solve
