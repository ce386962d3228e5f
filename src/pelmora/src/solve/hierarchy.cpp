#include "solve/hierarchy.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/solver_limits.h"

namespace pelmora::solve {
namespace {

// The parameters of level l: its multi-objective environment when the user
// made one, else the model's. Copied, as callbacks may discard environments.
ParamValues level_params(Model& m, size_t l) {
  std::vector<std::unique_ptr<Environment>>& envs = m.multiobj_envs();
  return l < envs.size() ? envs[l]->params : m.env().params;
}

std::string objective_list(const Level& level) {
  std::string text;
  for (int k : level.objectives) text += cat(text.empty() ? "" : ", ", k);
  return text;
}

// A first level that finished past a limit on its objective ends the solve as
// a stop during its run would have: past Cutoff with CUTOFF; a MIP's at
// BestObjStop or BestBdStop with USER_OBJ_LIMIT while levels remain (on the
// last level the solve has finished anyway, as a single objective's would
// have; and those two stop MIP searches only).
bool ends_at_objective_limit(Session& s, const CompiledModel& c, bool levels_left, LevelOutcome& out) {
  void* h = s.highs.get();
  const RunLimits& l = out.limits;
  int sense = s.data.sense;
  double value = Highs_getObjectiveValue(h), bound = value;
  if (c.is_mip() && Highs_getDoubleInfoValue(h, "mip_dual_bound", &bound) != kHighsStatusOk) bound = value;
  bool may_stop = levels_left && c.is_mip();
  StopReason why = StopReason::None;
  if (RunLimits::active(l.cutoff) && RunLimits::worse(value, l.cutoff, sense))
    why = StopReason::Cutoff;
  else if (may_stop && RunLimits::active(l.best_objective_stop) && !RunLimits::worse(value, l.best_objective_stop, sense))
    why = StopReason::BestObjective;
  else if (may_stop && RunLimits::active(l.best_bound_stop) && !RunLimits::worse(l.best_bound_stop, bound, sense))
    why = StopReason::BestBound;
  if (why == StopReason::None) return false;
  out.highs_status = kHighsModelStatusInterrupt;
  out.stop = why;
  return true;
}

// A level after the first starts from a model that the earlier level's
// solution keeps (its row allows the value that solution reached), so HiGHS's
// "infeasible", "infeasible or unbounded" or failure there is its own error,
// and a stop before it had a point leaves the earlier solution the best one
// found. Either way that solution becomes the answer: with the status of the
// stop, else unknown (SUBOPTIMAL), and without a bound from the failed run.
void keep_earlier_solution(Session& s, const CompiledModel& c, const std::vector<double>& earlier,
                           LevelOutcome& out) {
  int status = out.highs_status;
  bool failed = status == kHighsModelStatusInfeasible || status == kHighsModelStatusUnboundedOrInfeasible;
  std::vector<double> x;
  // A QP's level answered apart from HiGHS (qp/choice.h) holds its point there.
  if (!failed && (status == kHighsModelStatusUnbounded || !out.incumbents.empty() || out.apart ||
                  feasible_solution(s.highs, c.num_col, x)))
    return;
  bool stopped = out.stop != StopReason::None || status == kHighsModelStatusTimeLimit ||
                 status == kHighsModelStatusIterationLimit || status == kHighsModelStatusSolutionLimit ||
                 status == kHighsModelStatusInterrupt;
  if (failed || !stopped) {
    s.message("The level's run found no solution: the earlier level's solution stands\n");
    out.highs_status = kHighsModelStatusUnknown;
    out.proved_bound = NAN;
    out.search_bound = c.sense > 0 ? -INFINITY : INFINITY;  // proves nothing
  }
  s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
  // Valued as the level's own solutions are, in its objective.
  if (out.incumbents.empty()) out.incumbents.push_back({earlier, level_value(s.data, {0, out.objectives}, earlier.data())});
}

}  // namespace

LevelOutcome solve_hierarchy(Session& s, CompiledModel& c, Hierarchy& h, HessianLower hessian) {
  const ModelData& d = s.data;
  const std::vector<Level>& levels = h.levels;
  h.rows.clear();
  const ParamValues& whole = s.model.env().params;
  double time_limit = whole.get_dbl(P_TimeLimit);
  LevelOutcome out;
  int objectives_done = 0, solutions = 0;
  std::vector<double> cost, x;
  std::vector<double> earlier;  // the solution of the level before
  QpRunStart start;  // its point and basis, where the last level is a continuous QP
  bool started = false;
  double offset = 0.0;
  s.proceed_ends_run = true;
  for (size_t l = 0; l < levels.size(); ++l) {
    const Level& level = levels[l];
    bool last = l + 1 == levels.size();
    blended_objective(d, level, cost, offset);
    check_costs(c, cost, s.highs, cat("the objective of level ", l + 1));
    set_objective(s.highs, cost, offset);
    // The level's solve hands it to HiGHS, scaled (solve/scaled_qp.h):
    // only a continuous model's levels have a quadratic objective.
    if (last && hessian.nonzeros() > 0) c.hessian = std::move(hessian);
    s.message(cat("Multi-objective level ", l + 1, " of ", levels.size(), ": priority ", level.priority,
                  ", objective ", objective_list(level), "\n"));
    s.forget_counted();  // a level's solutions are its own
    ParamValues p = level_params(s.model, l);
    // The model's node and iteration limits count the whole solve: a level
    // has what the levels before it left.
    keep_within_limits_left(p, whole, s.nodes, s.iterations);
    double left = time_limit >= 1e100 ? INFINITY : time_limit - s.seconds();
    // A level's run starts from the solution of the level before, which
    // keeps its model: HiGHS's search of a badly scaled model may miss
    // every point of it. (Set here: a change of objective drops a start.)
    if (l > 0 && c.is_mip()) set_start(s.highs, x);
    out = solve_level(s, c, p, level.objectives, left, false, l == 0, last && started ? &start : nullptr);
    if (l > 0) keep_earlier_solution(s, c, earlier, out);
    objectives_done += static_cast<int>(level.objectives.size());
    solutions += c.is_mip() ? static_cast<int>(out.incumbents.size()) : 1;
    bool finished = out.highs_status == kHighsModelStatusOptimal ||
                    (out.highs_status == kHighsModelStatusInterrupt && out.stop == StopReason::Objective);
    if (finished && l == 0 && ends_at_objective_limit(s, c, !last, out)) break;
    if (last || !finished || s.stop_everything() || !feasible_solution(s.highs, c.num_col, x)) break;
    earlier.assign(x.begin(), x.begin() + d.vars.size());
    double allowed = Highs_getObjectiveValue(s.highs.get()) + d.sense * level_tolerance(d, level, x.data());
    // Nor may the levels after the first give up what the cutoff asks of it.
    if (l == 0 && RunLimits::active(out.limits.cutoff))
      allowed = d.sense > 0 ? std::min(allowed, out.limits.cutoff) : std::max(allowed, out.limits.cutoff);
    h.rows.push_back(Highs_getNumRow(s.highs.get()));
    double allowance = std::max(0.0, d.sense * (allowed - Highs_getObjectiveValue(s.highs.get())));
    started = !c.is_mip() && hessian.nonzeros() > 0 && start.take_point(s.highs, x, allowance);
    add_rows(s.highs, {objective_limit_row(cost, offset, allowed, d.sense)});
    callback::CallbackContext between;
    between.where = PMR_CB_MULTIOBJ;
    between.vector = x.data();
    between.set(PMR_CB_MULTIOBJ_OBJCNT, objectives_done);
    between.set(PMR_CB_MULTIOBJ_SOLCNT, solutions);
    s.call_user(between);
  }
  s.proceed_ends_run = false;
  return out;
}

}  // namespace pelmora::solve
