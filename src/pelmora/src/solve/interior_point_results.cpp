/*
 * Turns the answer of an interior point solve into a status code and the result attributes of an
 * optimize. The status is settled apart from the results and decides how much they hold: the
 * counters go in regardless, the point and what is derived from it only where the status keeps a
 * solution, duals and an objective bound only at optimality.
 */
#include "solve/interior_point_results.h"

#include "attrs/attr_table.h"
#include "pelmora_c.h"
#include "solve/evaluate.h"
#include "solve/pool.h"
#include "solve/quality.h"
#include "solve/status.h"

namespace pelmora::solve {

int final_status(const scip::InteriorPointAnswer& a) {
  switch (a.status) {
    case scip::InteriorPointStatus::Optimal: return PMR_OPTIMAL;
    case scip::InteriorPointStatus::Interrupted: return PMR_INTERRUPTED;
    case scip::InteriorPointStatus::Limit: return PMR_TIME_LIMIT;
    // Infeasibility without a proof gives 0, as an unlisted status does, so that it does not pass
    // for a final answer.
    case scip::InteriorPointStatus::Infeasible: return a.proved ? PMR_INFEASIBLE : 0;
    default: return 0;
  }
}

std::unique_ptr<Solution> interior_point_results(Session& s, const scip::InteriorPointAnswer& a, int status) {
  const ModelData& d = s.data;
  auto sol = std::make_unique<Solution>();
  sol->status = status;
  sol->model_number[A_Runtime] = s.seconds();
  sol->model_number[A_IterCount] = s.iterations;
  sol->model_number[A_NodeCount] = s.nodes;
  sol->model_integer[A_BarIterCount] = s.barrier_iterations;
  if (!a.has_point() || !status_keeps_solution(status)) return sol;
  const std::vector<double>& x = a.x;
  sol->model_number[A_ObjVal] = a.objective;
  std::vector<double> slack(d.rows.size());
  // Right-hand side less activity, whatever the row's sense: a right-hand side of 5 and an
  // activity of 7 give -2.
  for (int i = 0; i < d.rows.size(); ++i) slack[i] = d.rows.rhs(i) - row_activity(d.rows, i, x.data());
  sol->element_number[A_Slack] = std::move(slack);
  const QuadRows& q = d.qconstrs;
  if (q.size() > 0) {
    std::vector<double> qslack(q.size());
    for (int i = 0; i < q.size(); ++i) qslack[i] = q.rhs[i] - qconstr_activity(q, i, x.data());
    sol->element_number[A_QCSlack] = std::move(qslack);
  }
  // Unless all three hold, the quality figures are worked out without duals and no dual attribute
  // is set.
  bool duals = status == PMR_OPTIMAL && a.has_duals && s.model.env().params.get_int(P_QCPDual) != 0;
  add_quality(*sol, d, x, duals ? &a.row_duals : nullptr, duals ? &a.reduced_costs : nullptr);
  if (duals) {
    sol->element_number[A_Pi] = a.row_duals;
    sol->element_number[A_RC] = a.reduced_costs;
    if (q.size() > 0) sol->element_number[A_QCPi] = a.qconstr_duals;
  }
  if (status == PMR_OPTIMAL) sol->model_number[A_ObjBound] = sol->model_number[A_ObjBoundC] = a.objective;
  sol->pool_objective.push_back(a.objective);
  sol->pool_x.push_back(x);
  sol->solution_count = 1;
  sol->element_number[A_X] = x;
  record_objective_values(d, *sol);
  return sol;
}

}  // namespace pelmora::solve
