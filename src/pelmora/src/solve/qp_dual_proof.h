// Whether a point of a continuous convex QP is its optimum, proved by the
// duals that came with it: the proof of solve/qp_optimality.h, with the
// least value of the linear model there bounded from below by the duals
// instead of solved for by the simplex method. For multipliers y of the
// rows and d = g - A'y (g the gradient c + Qx at x), every point w of the
// rows and bounds has g'w >= y'(Aw) + d'w, which is least where each row's
// activity and each column lies at the side its multiplier points to: g'x
// less that least value is a sum of one term per row and column (their
// multiplier times their distance from that side), and it must stay within
// OptimalityTol of the size of the objective's terms. Any multipliers give
// such a bound: one that points to a side its row lacks is taken as 0. A
// side a column lacks is taken at its reach (as there), where the
// multiplier must be so small that a thousand reaches would not count in
// the gap. A column that Q involves in its square alone (a residual) adds
// the least of d u + q u^2 / 2 over its steps u instead, and where the
// duals fail, multipliers all 0 are tried (the gradient itself).
//
// Linear work only: it settles an answer whose duals are right (ProxQP's,
// HiGHS's) without a simplex run, and where it does not hold the linear
// model decides (prove_optimum). ScaledQp (solve/scaled_qp.h) runs both on
// the QP in its own units.
#pragma once

#include <vector>

#include "solve/proofs.h"

namespace pelmora::solve {

// `row_dual` in HiGHS's signs for `f` (minimised or maximised).
bool duals_prove_optimum(const LinearForm& f, const std::vector<double>& x, const std::vector<double>& row_dual,
                         double feasibility, double optimality);

}  // namespace pelmora::solve
