/*
 * Maps an early stop to the words for the log and the PMR status: one pair of functions reads the
 * session's stop reason, the other HiGHS's model status, which after_mip_run consults only where
 * the session gave no reason.
 */
#include "solve/outer_stops.h"

#include "pelmora_c.h"
#include "solve/highs_c.h"
#include "solve/level.h"

namespace pelmora::solve {

const char* stop_text(StopReason why) {
  switch (why) {
    case StopReason::IterationLimit: return "the iteration limit was reached";
    case StopReason::SolutionLimit: return "the solution limit was reached";
    case StopReason::MemoryLimit: return "the soft memory limit was reached";
    case StopReason::Cutoff: return "no solution can be better than the cutoff";
    case StopReason::BestBound:
    case StopReason::BestObjective: return "an objective limit was reached";
    default: return "the solve was stopped";
  }
}

int stop_status(StopReason why) {
  switch (why) {
    case StopReason::IterationLimit: return PMR_ITERATION_LIMIT;
    case StopReason::SolutionLimit: return PMR_SOLUTION_LIMIT;
    case StopReason::MemoryLimit: return PMR_MEM_LIMIT;
    case StopReason::Cutoff: return PMR_CUTOFF;
    case StopReason::BestBound:
    case StopReason::BestObjective: return PMR_USER_OBJ_LIMIT;
    // Any reason without a case of its own ends up here, so a new StopReason reads as an
    // interruption until both switches name it.
    default: return PMR_INTERRUPTED;
  }
}

const char* run_limit_text(int highs_status) {
  switch (highs_status) {
    case kHighsModelStatusTimeLimit: return "the time limit was reached";
    case kHighsModelStatusIterationLimit: return "the iteration limit was reached";
    case kHighsModelStatusSolutionLimit: return "the node limit was reached";
    default: return "HiGHS's run ended without an answer";
  }
}

int run_limit_status(int highs_status, const LevelOutcome& level) {
  switch (highs_status) {
    case kHighsModelStatusTimeLimit: return PMR_TIME_LIMIT;
    case kHighsModelStatusIterationLimit: return PMR_ITERATION_LIMIT;
    // With 3 solutions of a limit of 3 and 40 nodes of 100 this is the solution limit; at 100
    // nodes of 100 the node limit wins.
    case kHighsModelStatusSolutionLimit:  // HiGHS's status for its node limit too
      return level.solutions_in_run >= level.limits.solution_limit && level.nodes_in_run < level.limits.node_limit
                 ? PMR_SOLUTION_LIMIT
                 : PMR_NODE_LIMIT;
    // On 0, after_mip_run reports a failure unless a best solution exists, which makes it a stop
    // at a limit.
    default: return 0;
  }
}

}  // namespace pelmora::solve
