// A model solved by SCIP, from handing it over to the results: a single
// objective in one run; several as a hierarchy of runs, one per level of
// priority, each later level kept from giving up more of an earlier one's
// objective than its tolerances allow (as solve/hierarchy.h does on HiGHS).
// The log says why SCIP solves, and ends with a summary line of the answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/solution.h"
#include "solve/session.h"

namespace pelmora::scip {

struct ScipCall {
  double seconds_left = INFINITY;                 // TimeLimit's share of this solve
  std::vector<std::vector<double>> starts;        // further starts (the loop's best point), per model column
  std::string reason;                             // why SCIP solves, for the log
  // SCIP takes over from the cutting-plane loop on host: the solutions the
  // loop counted (host's) count on, for SolutionLimit and for the
  // callback, which sees one search across both (one objective).
  bool takes_over = false;
  // The bound proved on the objective before (one objective; NAN: none):
  // the loop's, or an earlier attempt's on SCIP's side. ObjBound is the
  // tighter of it and SCIP's.
  double proved_bound = NAN;
  // The cutting-plane loop can solve the model (SCIP solves first): a step
  // of the pool search that runs far past the solve hands the model to it.
  bool loop_can_solve = false;
};

// Solves `d` (the data solved for host's model) with the model's parameters.
// The counts of host (iterations, nodes) include SCIP's afterwards.
std::unique_ptr<Solution> solve_with_scip(solve::Session& host, const ModelData& d, const ScipCall& call);

}  // namespace pelmora::scip
