#include "solve/status.h"

#include "pelmora_c.h"
#include "solve/highs_c.h"
#include "solve/interrupt_signal.h"

namespace pelmora::solve {

namespace {

// A solve by cutting planes: OPTIMAL only when they converged; stopped by a
// limit of the user's, that limit's status; stopped short by the loop's own
// limits, SUBOPTIMAL with a point that keeps the model, else NUMERIC.
int approximation_status(const LevelOutcome& o, bool has_solution) {
  switch (o.approximation.verdict) {
    case Verdict::Converged:
      // A first level of several objectives that converged past a limit on
      // its objective ends the solve there (solve/hierarchy.h).
      if (o.stop == StopReason::Cutoff) return PMR_CUTOFF;
      if (o.stop == StopReason::BestBound || o.stop == StopReason::BestObjective) return PMR_USER_OBJ_LIMIT;
      return PMR_OPTIMAL;
    case Verdict::Stopped: return PMR_INTERRUPTED;
    case Verdict::Limit:
      // A limit of the user's as after a MIP; short of it, by the loop's own.
      if (o.approximation.limit_status != 0) return o.approximation.limit_status;
      return has_solution ? PMR_SUBOPTIMAL : PMR_NUMERIC;
    case Verdict::Unbounded: return has_solution ? PMR_UNBOUNDED : PMR_INF_OR_UNBD;
    case Verdict::Failed: break;
  }
  switch (o.highs_status) {
    case kHighsModelStatusInfeasible: return PMR_INFEASIBLE;
    case kHighsModelStatusUnboundedOrInfeasible: return PMR_INF_OR_UNBD;
    default: return PMR_NUMERIC;
  }
}

}  // namespace

int optimisation_status(const LevelOutcome& o, bool has_solution) {
  if (o.approximation.used) return approximation_status(o, has_solution);
  // The run was told to stop when the last solution that counts came; HiGHS
  // may have gone on (even to the end) before it saw the request.
  if (o.solutions_in_run >= o.limits.solution_limit) return PMR_SOLUTION_LIMIT;
  switch (o.highs_status) {
    case kHighsModelStatusOptimal:
    case kHighsModelStatusModelEmpty: return PMR_OPTIMAL;
    case kHighsModelStatusInfeasible: return PMR_INFEASIBLE;
    case kHighsModelStatusUnboundedOrInfeasible: return PMR_INF_OR_UNBD;
    case kHighsModelStatusUnbounded: return PMR_UNBOUNDED;
    case kHighsModelStatusObjectiveBound: return PMR_CUTOFF;
    case kHighsModelStatusObjectiveTarget: return PMR_USER_OBJ_LIMIT;
    case kHighsModelStatusTimeLimit: return PMR_TIME_LIMIT;
    case kHighsModelStatusIterationLimit: return PMR_ITERATION_LIMIT;
    case kHighsModelStatusSolutionLimit:
      if (o.nodes_in_run >= o.limits.node_limit) return PMR_NODE_LIMIT;
      if (o.solutions_in_run >= o.limits.solution_limit) return PMR_SOLUTION_LIMIT;
      return PMR_NODE_LIMIT;  // HiGHS's leaf limit, which has no parameter here
    case kHighsModelStatusInterrupt:
      switch (o.stop) {
        case StopReason::BestBound:
        case StopReason::BestObjective: return PMR_USER_OBJ_LIMIT;
        case StopReason::Cutoff: return PMR_CUTOFF;
        case StopReason::IterationLimit: return PMR_ITERATION_LIMIT;
        case StopReason::SolutionLimit: return PMR_SOLUTION_LIMIT;
        case StopReason::MemoryLimit: return PMR_MEM_LIMIT;
        default: return PMR_INTERRUPTED;
      }
    case kHighsModelStatusUnknown: return has_solution ? PMR_SUBOPTIMAL : PMR_NUMERIC;
    default: return PMR_NUMERIC;  // HiGHS's load, model, presolve, solve and postsolve errors
  }
}

void heed_stop_request(Session& s, LevelOutcome& o) {
  if (!s.stop_everything_now()) return;
  if (o.stop != StopReason::None && o.stop != StopReason::Terminate && o.stop != StopReason::Signal) return;
  o.stop = s.model.stop_requested() ? StopReason::Terminate : StopReason::Signal;
  if (o.approximation.used) {
    Verdict& v = o.approximation.verdict;
    if (v != Verdict::Limit) v = Verdict::Stopped;
  } else if (is_finished_status(o.highs_status)) {
    o.highs_status = kHighsModelStatusInterrupt;
  }
}

void settle_stop_request(const Model& m, SignalArm arm, Solution& results) {
  bool stopped = stopped_at_the_end(arm);
  if (!stopped && !m.stop_requested()) return;
  switch (results.status) {
    case PMR_OPTIMAL:
    case PMR_INFEASIBLE:
    case PMR_INF_OR_UNBD:
    case PMR_UNBOUNDED: results.status = PMR_INTERRUPTED; break;
    default: break;
  }
}

bool status_keeps_solution(int status) {
  switch (status) {
    case PMR_INFEASIBLE:
    case PMR_INF_OR_UNBD:
    case PMR_UNBOUNDED:
    case PMR_CUTOFF:
      return false;
    default:
      return true;
  }
}

}  // namespace pelmora::solve
