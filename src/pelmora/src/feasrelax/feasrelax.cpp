/*
 * Builds an elastic copy of the model's data and swaps it in as the last step, so a failure before
 * that leaves the data as the update left it. Without minrelax the penalty becomes the objective
 * and nothing is solved. With it, least_penalty solves a second copy on a derived model, and the
 * value found there limits the penalty in the copy that is kept.
 */
#include "feasrelax/feasrelax.h"

#include "attrs/attr_table.h"
#include "solve/optimize.h"

namespace pelmora::feasrelax {
namespace {

Measure checked_measure(int relaxobjtype) {
  if (relaxobjtype < 0 || relaxobjtype > 2)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid relaxobjtype ", relaxobjtype, " (0, 1 or 2)");
  return static_cast<Measure>(relaxobjtype);
}

// Solves the penalty problem on a model of its own, which stops when m is
// asked to (and on Ctrl-C when armed); its optimal value.
double least_penalty(const Model& m, ModelData penalty_problem, SignalArm signal_arm) {
  std::unique_ptr<Model> phase = m.derive(std::move(penalty_problem));
  phase->stops_with = &m;
  phase->solve_hooks.arm_signal(signal_arm);
  solve::optimize(*phase);
  int status = phase->model_int(A_Status);
  if (status == PMR_INFEASIBLE || status == PMR_INF_OR_UNBD || status == PMR_UNBOUNDED)
    fail(PMR_ERROR_INVALID_ARGUMENT,
         "The feasibility relaxation is infeasible: the bounds and constraints that may be violated cannot make "
         "the model feasible");
  // A solve stopped early may hold a value above the least penalty, which would make the later
  // limit too loose.
  if (status != PMR_OPTIMAL)
    fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The least penalty of the feasibility relaxation was not found (status ",
         status, ")");
  return phase->model_dbl(A_ObjVal);
}

}  // namespace

double relax_for_feasibility(Model& m, int relaxobjtype, bool minrelax, const Penalties& p) {
  SignalArm signal_arm = m.solve_hooks.take_signal_arm();
  // Pending changes have to be in the data before it is copied.
  m.update();
  Measure measure = checked_measure(relaxobjtype);
  ModelData elastic = m.data();
  PenaltyExpression penalty = add_elastic(elastic, p, measure, m.env().params.get_dbl(P_FeasRelaxBigM));
  double value = 0.0;
  if (minrelax) {
    // minimize_penalty works on this copy, so that elastic keeps its own objectives.
    ModelData penalty_problem = elastic;
    minimize_penalty(penalty_problem, penalty);
    value = least_penalty(m, std::move(penalty_problem), signal_arm);
    limit_penalty(elastic, penalty, value);
  } else {
    minimize_penalty(elastic, penalty);
  }
  m.replace_data(std::move(elastic));
  return value;
}

}  // namespace pelmora::feasrelax
