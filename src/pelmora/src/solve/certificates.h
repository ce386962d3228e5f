// Proofs of infeasibility and unboundedness of a continuous linear model,
// taken from HiGHS with InfUnbdInfo 1 and checked on the user's model before
// they are kept (a proof that does not hold up is not shown):
//
//  - infeasible: FarkasDual, a multiplier y_i per row with y_i >= 0 on '<'
//    rows, y_i <= 0 on '>' rows and either sign on '=' rows and on rows with
//    two finite sides (a positive multiplier takes the upper side, a negative
//    one the lower), so that y'A x <= y'b holds for every x that keeps the
//    rows; and FarkasProof, by how much the least value of y'A x over the
//    bounds of x exceeds y'b. It is positive: no x keeps rows and bounds.
//  - unbounded: UnbdRay, a direction d along which every row and bound stays
//    kept (A d within each row's sense, d_j >= 0 where x_j has a lower bound,
//    d_j <= 0 where it has an upper one) and the objective improves (c'd < 0
//    minimising, c'd > 0 maximising).
#pragma once

#include "model/solution.h"

namespace pelmora::solve {

class Session;
struct CompiledModel;

void add_certificates(Solution& results, Session& s, const CompiledModel& c);

}  // namespace pelmora::solve
