#include "solve/results.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/objectives.h"
#include "solve/pool_exclusion.h"
#include "solve/quadratic_results.h"
#include "solve/quality.h"
#include "solve/status.h"
#include "solve/warm_start.h"

namespace pelmora::solve {
namespace {

bool better(double a, double b, int sense) { return sense > 0 ? a < b : a > b; }

// The pool: the final solution, then the best of the other improving
// solutions that keep the lazy rows, each solution once (PoolExclusions tells
// which points are one), best first, at most PoolSolutions.
void fill_pool(Solution& sol, Session& s, const CompiledModel& c, const LevelOutcome& last,
               const std::vector<double>& x, double objective) {
  const ModelData& d = s.data;
  std::vector<callback::UserRow> lazy = s.submissions.lazy_rows(0);
  double tol = s.model.env().params.get_dbl(P_FeasibilityTol);
  std::vector<Incumbent> found;
  for (const Incumbent& i : last.incumbents)
    if (std::all_of(lazy.begin(), lazy.end(), [&](const auto& r) { return r.violation(i.x.data()) <= tol; }))
      found.push_back({i.x, objective_value(d, i.x.data(), 0)});
  std::stable_sort(found.begin(), found.end(),
                   [&](const Incumbent& a, const Incumbent& b) { return better(a.objective, b.objective, d.sense); });
  size_t keep = static_cast<size_t>(std::max(1, s.model.env().params.get_int(P_PoolSolutions)));
  if (sol.status == PMR_SOLUTION_LIMIT) keep = std::min(keep, static_cast<size_t>(last.limits.solution_limit));
  PoolExclusions solutions(d, c);
  std::vector<Incumbent> pool{{x, objective}};
  for (Incumbent& i : found) {
    if (pool.size() >= keep) break;
    if (std::none_of(pool.begin(), pool.end(),
                     [&](const Incumbent& p) { return solutions.same_solution(p.x.data(), i.x.data(), tol); }))
      pool.push_back(std::move(i));
  }
  for (Incumbent& i : pool) {
    sol.pool_objective.push_back(i.objective);
    sol.pool_x.push_back(std::move(i.x));
  }
  sol.solution_count = static_cast<int>(sol.pool_x.size());
}

// At the solution limit HiGHS's last solution may be one found after the
// limit: the best of the solutions that count is loaded instead, with its row
// activities. False when none of them keeps the lazy constraints.
bool load_best_counted(Session& s, const LevelOutcome& last, std::vector<double>& col_value,
                       std::vector<double>& row_value) {
  const ModelData& d = s.data;
  const Incumbent* best = best_keeping(last.incumbents, s.submissions.lazy_rows(0), d.sense,
                                       s.model.env().params.get_dbl(P_FeasibilityTol));
  if (!best) return false;
  std::copy(best->x.begin(), best->x.end(), col_value.begin());
  for (int i = 0; i < d.rows.size(); ++i) row_value[i] = row_activity(d.rows, i, best->x.data());
  return true;
}

// ObjBound, ObjBoundC and MIPGap of the last level's solve, for the value
// `objective` of its objective at the solution.
void add_bound(Solution& sol, Session& s, const CompiledModel& c, const LevelOutcome& last, bool multi, bool has_x,
               double objective) {
  const ModelData& d = s.data;
  if (!c.is_mip()) {
    if (sol.status != PMR_OPTIMAL) return;
    sol.model_number[A_ObjBound] = sol.model_number[A_ObjBoundC] = objective;
    return;
  }
  // Nothing bounds a model proved infeasible (HiGHS leaves its bound at 0
  // when crossed bounds end the solve before its search), nor one without
  // an optimum (HiGHS's bound of a search that missed the model's
  // unboundedness is no bound).
  if (sol.status == PMR_INFEASIBLE || sol.status == PMR_UNBOUNDED || sol.status == PMR_INF_OR_UNBD) return;
  // The cutting-plane loop's last run may be an LP of its own: its MIP runs' bound is the one.
  double bound = last.approximation.used ? last.approximation.bound : last.search_bound;
  if (std::isnan(bound) && !last.approximation.used &&
      Highs_getDoubleInfoValue(s.highs.get(), "mip_dual_bound", &bound) != kHighsStatusOk)
    bound = NAN;
  bound = tighter_bound(bound, last.proved_bound, d.sense);
  bool proved = std::isfinite(bound);
  // A solve that keeps a solution keeps a bound: where its runs proved
  // none (stopped before HiGHS had one), the bound is infinite.
  if (!proved && !has_x) return;
  if (!proved) bound = d.sense > 0 ? -PMR_INFINITY : PMR_INFINITY;
  sol.model_number[A_ObjBoundC] = bound;
  if (proved && integral_objective(d, multi ? &last.objectives : nullptr))
    bound = d.sense > 0 ? std::ceil(bound - 1e-6) : std::floor(bound + 1e-6);
  if (has_x) bound = d.sense > 0 ? std::min(bound, objective) : std::max(bound, objective);
  sol.model_number[A_ObjBound] = bound;
  double gap = PMR_INFINITY;
  if (has_x && proved) {
    if (objective != 0.0) gap = std::fabs(objective - bound) / std::fabs(objective);
    else if (bound == 0.0) gap = 0.0;
  }
  sol.model_number[A_MIPGap] = gap;
}

}  // namespace

std::unique_ptr<Solution> collect_results(Session& s, const CompiledModel& c, const LevelOutcome& last, bool multi) {
  const ModelData& d = s.data;
  void* h = s.highs.get();
  int n = d.vars.size(), m = d.rows.size();
  auto sol = std::make_unique<Solution>();
  std::vector<double> col_value(std::max(Highs_getNumCol(h), n)), col_dual(col_value.size());
  std::vector<double> row_value(std::max(Highs_getNumRow(h), m)), row_dual(row_value.size());
  int primal = 0, dual = 0, basis = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  Highs_getIntInfoValue(h, "dual_solution_status", &dual);
  Highs_getIntInfoValue(h, "basis_validity", &basis);
  bool feasible = primal == kHighsSolutionStatusFeasible &&
                  Highs_getSolution(h, col_value.data(), col_dual.data(), row_value.data(), row_dual.data()) !=
                      kHighsStatusError;
  if (c.num_col == 0 && last.highs_status == kHighsModelStatusModelEmpty) feasible = true;
  const HighsUnits& units = s.highs.units;  // HiGHS's answer in the model's units
  if (units.active()) {
    units.to_model(col_value);
    for (size_t j = 0; j < col_dual.size(); ++j) col_dual[j] /= units.column(j);
    for (size_t i = 0; i < row_dual.size(); ++i) row_dual[i] *= units.of_row(i);
  }
  if (last.apart) {
    // Solved apart from HiGHS: the answer's point and duals (scaled as
    // HiGHS's, undone below), and no basis.
    const QpAnswer& a = *last.apart;
    std::copy(a.x.begin(), a.x.end(), col_value.begin());
    std::copy(a.col_dual.begin(), a.col_dual.end(), col_dual.begin());
    std::copy(a.row_dual.begin(), a.row_dual.end(), row_dual.begin());
    feasible = true;
    dual = kHighsSolutionStatusFeasible;
    basis = kHighsBasisValidityInvalid;
  }
  if (last.approximation.used) feasible = load_approximation_point(last, d, col_value, row_value);
  for (size_t j = 0; j < last.column_scale.size(); ++j) {
    col_value[j] *= last.column_scale[j];
    col_dual[j] /= last.column_scale[j];
  }
  if (last.objective_scale != 1.0) {
    for (double& y : row_dual) y /= last.objective_scale;
    for (double& r : col_dual) r /= last.objective_scale;
  }
  if (last.rows_from_point || c.rows_scaled || s.rows_rescaled || units.active() || last.apart)
    for (int i = 0; i < m; ++i) row_value[i] = row_activity(d.rows, i, col_value.data());
  sol->status = optimisation_status(last, feasible);
  // Stopped before HiGHS had a solution (by the soft memory limit, or before
  // a run, such as one solved again for lazy constraints): the best of the
  // solutions counted so far (a counted start among them) is the one.
  bool counted_only =
      !feasible && (sol->status == PMR_MEM_LIMIT || (!last.approximation.used && !last.incumbents.empty()));
  // With lazy constraints from a callback, HiGHS's answer stands only when
  // the callback has seen it and it keeps them all; else the best that does.
  // Nor does a point outside the model that a start led HiGHS to, where the
  // run stopped on it (an optimum on one is solved again: solve_level).
  bool screened = c.is_mip() && s.screens_solutions() && !last.approximation.used;
  bool refused = c.is_mip() && feasible && sol->status != PMR_OPTIMAL && answer_outside_model(s);
  bool loaded = false;
  // (The cutting-plane loop's point is the best solution that counts already.)
  if (!last.approximation.used && (sol->status == PMR_SOLUTION_LIMIT || counted_only || refused ||
                                   (screened && feasible && !answer_kept(s, last.incumbents)))) {
    loaded = load_best_counted(s, last, col_value, row_value);
    feasible = loaded || (feasible && !screened && !refused);
    if (counted_only && loaded) sol->status = optimisation_status(last, true);
  }
  // A solution worse than the cutoff does not count.
  bool value_from_point = loaded || last.apart || last.approximation.used;
  // The duals' figures need the objective's gradient at the point: it comes
  // from the pass over Q that gives the objective's value.
  std::vector<double> gradient;
  bool with_gradient = !c.is_mip() && dual == kHighsSolutionStatusFeasible;
  auto value_at = [&](const double* point) {
    return with_gradient ? objective_value(d, point, gradient) : objective_value(d, point, 0);
  };
  double reported = value_from_point ? value_at(col_value.data()) : Highs_getObjectiveValue(h);
  if (feasible && !multi && RunLimits::active(last.limits.cutoff) &&
      RunLimits::worse(reported, last.limits.cutoff, d.sense))
    sol->status = PMR_CUTOFF;
  bool has_x = feasible && status_keeps_solution(sol->status);
  sol->model_number[A_Runtime] = s.seconds();
  sol->model_number[A_IterCount] = s.iterations;
  sol->model_number[A_NodeCount] = s.nodes;
  sol->model_integer[A_BarIterCount] = s.barrier_iterations;

  double objective = 0.0, level = 0.0;  // objective 0's value, the last level's
  if (has_x) {
    std::vector<double> x(col_value.begin(), col_value.begin() + n);
    sol->auxiliary_x.assign(col_value.begin() + n, col_value.begin() + std::max(c.reformulated_col, n));
    objective = value_from_point ? reported : value_at(x.data());
    level = multi ? level_value(d, Level{0, last.objectives}, x.data()) : objective;
    sol->model_number[A_ObjVal] = objective;
    std::vector<double> slack(m);
    for (int i = 0; i < m; ++i) slack[i] = d.rows.rhs(i) - row_value[i];
    sol->element_number[A_Slack] = std::move(slack);
    // Duals of a model with convex nonlinear parts come with QCPDual only.
    const ApproximationOutcome& a = last.approximation;
    bool duals = !c.is_mip() && sol->status == PMR_OPTIMAL && dual == kHighsSolutionStatusFeasible &&
                 (!a.used || (a.from_last_run && s.model.env().params.get_int(P_QCPDual) != 0));
    add_quadratic_results(*sol, s, x, col_value, duals ? &row_dual : nullptr);
    std::vector<double> pi(row_dual.begin(), row_dual.begin() + m), rc(col_dual.begin(), col_dual.begin() + n);
    add_quality(*sol, d, x, duals ? &pi : nullptr, duals ? &rc : nullptr, std::move(gradient));
    if (duals) {
      sol->element_number[A_Pi] = std::move(pi);
      sol->element_number[A_RC] = std::move(rc);
    }
    // A QP's optimum need not be a vertex: whatever basis HiGHS's QP solver
    // ends with, no basis is reported after a QP.
    if (!c.is_mip() && !c.is_qp() && basis == kHighsBasisValidityValid) {
      std::vector<int> col_status(col_value.size()), row_status(row_value.size());
      if (Highs_getBasis(h, col_status.data(), row_status.data()) != kHighsStatusError) {
        std::vector<int> vbasis(n), cbasis(m);
        for (int j = 0; j < n; ++j) vbasis[j] = basis_code(col_status[j]);
        for (int i = 0; i < m; ++i) cbasis[i] = row_status[i] == kHighsBasisStatusBasic ? PMR_BASIC : PMR_NONBASIC_LOWER;
        sol->element_integer[A_VBasis] = std::move(vbasis);
        sol->element_integer[A_CBasis] = std::move(cbasis);
      }
    }
    if (c.is_mip()) {
      fill_pool(*sol, s, c, last, x, objective);
    } else {
      sol->pool_objective.push_back(objective);
      sol->pool_x.push_back(x);
      sol->solution_count = 1;
    }
    sol->element_number[A_X] = std::move(x);
  }
  add_bound(*sol, s, c, last, multi, has_x, level);
  return sol;
}

}  // namespace pelmora::solve
