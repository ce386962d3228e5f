// The results of a continuous convex model solved by the interior-point
// solve (scip/interior_point.h): X, ObjVal, Slack, QCSlack and the quality
// figures at its point; with QCPDual set, Pi, QCPi and RC from its
// multipliers (an OPTIMAL answer only); ObjBound at an optimum.
#pragma once

#include <memory>

#include "model/solution.h"
#include "scip/interior_point.h"
#include "solve/session.h"

namespace pelmora::solve {

// `status` is the library's status for the answer; the point is reported
// where it has one and the status keeps a solution.
std::unique_ptr<Solution> interior_point_results(Session& s, const scip::InteriorPointAnswer& a, int status);

// The library's status for an answer that ends the solve (Optimal,
// Interrupted, Limit, Infeasible with its proof), or 0 where the answer
// hands the model on.
int final_status(const scip::InteriorPointAnswer& a);

}  // namespace pelmora::solve
