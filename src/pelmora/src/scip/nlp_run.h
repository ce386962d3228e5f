// One run of Ipopt on a stated problem (scip/nlp_problem.h) through SCIP's
// NLP solver interface, on the session's SCIP instance and thread.
#pragma once

#include <vector>

#include "scip/api.h"
#include "scip/nlp_problem.h"
#include "scip/session.h"

namespace pelmora::scip {

struct NlpRun {
  bool ran = false;  // false: this libscip has no Ipopt
  int solution_status = kNlpSolUnknown;
  int termination = kNlpTermOther;
  int iterations = 0;
  // In the problem's units; the duals empty where Ipopt gave none.
  std::vector<double> primal, constraint_duals, lower_duals, upper_duals;
};

// Runs Ipopt on `p` with `param`; the session must hold a problem (its
// stage PROBLEM, where an interrupt is taken).
NlpRun run_ipopt(ScipSession& s, const NlpProblem& p, const NlpParam& param);

}  // namespace pelmora::scip
