// Whether a point of a continuous convex QP is its optimum, proved apart
// from HiGHS's QP solver: that solver adds 1e-7 to the diagonal of Q, which
// on a Q with entries far below that (costs per kW squared, say) moves its
// "optimal" point well away from the optimum, and its duals away from the
// ones of the QP even where the point is right.
//
// The proof: x keeps the rows and bounds (FeasibilityTol), and the linear
// model with the QP's rows and bounds and the QP's gradient g = c + Qx at x
// as costs, solved by the simplex method, has no point w with g'w below
// g'x by more than OptimalityTol times the size of the objective's terms
// at x. For a convex objective f(w) >= f(x) + g'(w - x), so that shortfall
// (the gap) bounds how far f(x) is above the optimum.
#pragma once

#include <functional>
#include <vector>

#include "solve/proofs.h"
#include "solve/session.h"

namespace pelmora::solve {

// kHighsModelStatusOptimal where the proof holds at x for `f` (a form of the
// model HiGHS holds, minimised or maximised), the status of the linear run
// where that stopped at a limit or was interrupted, else
// kHighsModelStatusUnknown. The linear run goes on an instance of its own,
// put in the session's place (its interrupts, limits and IterCount) with the
// options `options` sets; `s.highs` is as it was after it.
int prove_optimum(Session& s, const LinearForm& f, const std::vector<double>& x,
                  const std::function<RunLimits()>& options, const std::vector<int>& objectives);

// The size of each column of `f`: its largest finite bound, or where that
// is 0, the largest size of its rows' activities over its coefficient in the
// row, a row's activity measured by its largest finite side or the sizes of
// its bounded columns' terms summed (0 without any).
std::vector<double> column_sizes(const LinearForm& f);

// How many reaches of a column towards a side it lacks the proofs look
// (here and in solve/qp_dual_proof.h): a slope along such a side counts
// where that many reaches of it would count in the gap.
inline constexpr double kReaches = 1000;

// What the proof measures at x: each column's reach (the larger of |x_j|
// and its size, 1 where both are 0), the gradient g = c + Qx, g'x, and the
// size of the objective's terms against which the gap is measured.
struct GapMeasure {
  std::vector<double> reach, gradient;
  double slope = 0.0, size = 0.0;
};
GapMeasure gap_measure(const LinearForm& f, const std::vector<double>& x);

// f's objective at x, constant included.
double objective_at(const LinearForm& f, const std::vector<double>& x);

}  // namespace pelmora::solve
