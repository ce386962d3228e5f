// ProxQP (ProxSuite's proximal augmented Lagrangian method for convex QPs),
// beside HiGHS's QP solver for large continuous QPs. Its sparse back end
// factorises the KKT system of the active rows, its dense one works on dense
// copies of Q and the rows. Nothing of ProxSuite shows here: only the
// *_backend.cpp files of this folder include its headers (each takes seconds
// to compile).
//
// ProxQP has no callbacks and no time limit: a run goes in slices of a few
// of its outer iterations, each started from the last one's point, duals
// and proximal parameters, so that the budget and the stop are asked about
// between slices (a fraction of a second apart on the QPs it is given).
// Its "infeasible" and "unbounded" are no proofs: they end the run as a
// failure, and another way decides.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "solve/proofs.h"

namespace pelmora::solve {

// The answer of a QP solver run apart from HiGHS, in HiGHS's terms for the
// form solved: x, row duals y and reduced costs d with c + Qx - A'y - d = 0
// (in the form's own sense: a maximised form's duals are those of its
// objective as given).
struct QpAnswer {
  // Failed: ended without an answer ("infeasible", "unbounded", a failure,
  // or its own cap of outer iterations reached).
  enum class End { Solved, Stopped, TimeLimit, IterationLimit, Failed };
  End end = End::Failed;
  std::vector<double> x, row_dual, col_dual;
  double iterations = 0;  // ProxQP's inner iterations, of all slices
};

struct QpBudget {
  double seconds = INFINITY;       // TimeLimit's share
  double iterations = INFINITY;    // IterationLimit's share (inner iterations)
  double outer_iterations = 1000;  // its own cap: the QPs it solves take tens
  std::function<bool()> stop;      // asked between slices: true ends the run
};

// `tolerance`: ProxQP's absolute (and relative) residual tolerance, on the
// primal rows and the gradient of the Lagrangian alike.
QpAnswer proxqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget);
QpAnswer proxqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget);

}  // namespace pelmora::solve
