// A continuous QP solved again where HiGHS's QP solver failed on it.
//
// HiGHS's QP solver now and then fails on a convex QP that has an optimum,
// most often where columns lack a bound or Q is singular: it ends with an
// error, with "not set" (taking the objective for non-convex), with
// "unbounded" or "infeasible" that no proof upholds (solve/settle.h), with
// "optimal" and NaN in its answer, or it cycles without end. The QP is then
// solved again in another form, on which that solver is far steadier: every
// row becomes an equality with a slack column of its own that carries the
// row's sides as bounds, and a proximal term rho/2 |x - centre|^2 (rho small
// against Q) makes the objective strictly convex. Each run moves the centre
// to its answer. Once a run moves it so little that the term adds at most a
// tenth of OptimalityTol to the gradient, the answer stands where the
// optimality conditions of the QP itself hold at it, checked with HiGHS's row
// duals y: the point keeps the rows and bounds within FeasibilityTol, c + Qx
// - A'y is 0 within OptimalityTol (relative to the size of its terms) on
// columns strictly between their bounds and of the sign of the bound a column
// is at, and a row's dual is of the sign of the side its activity is at. For a
// convex objective those conditions prove the point optimal.
#pragma once

#include <functional>
#include <vector>

#include "solve/session.h"

namespace pelmora::solve {

// The runs of a continuous QP's level (solve/level.cpp) beyond HiGHS's first.
// An answer solved again leaves the instance of its last run in `s.highs`,
// with the objective offset that makes HiGHS's objective value the QP's at
// the point; its rows are the slack form's, so `rows_from_point` is set (the
// row activities come from the point). Otherwise `s.highs` keeps HiGHS's own
// answer. Every run counts in IterCount and within the limits `options` gives.
class QpSecondWay {
 public:
  QpSecondWay(Session& s, std::function<RunLimits()> options, const std::vector<int>& objectives);

  // Caps the QP iterations of HiGHS's coming run (its options set) at 10000
  // plus 100 per column and row, where its own limit is higher: a cycling
  // run stops there.
  void cap_run();
  // After that run: one stopped at the cap is solved again; where that proves
  // nothing, HiGHS's QP solver runs once more without the cap. The status
  // that follows.
  int after_run(int status, bool& rows_from_point);
  // After the answer is settled: a failure of HiGHS's QP solver is solved
  // again, unless it was after the run.
  int after_settle(int status, bool& rows_from_point);

 private:
  // "Optimal" where the answer stands, the status of a run that stopped at a
  // limit or was interrupted, else `status`.
  int solve_again(int status, bool& rows_from_point);

  Session& s_;
  std::function<RunLimits()> options_;  // a copy: level.cpp passes a lambda
  const std::vector<int>& objectives_;
  bool capped_ = false, tried_ = false;
  bool stopped_ = false;  // a run of solve_again stopped at a limit or was interrupted
};

}  // namespace pelmora::solve
