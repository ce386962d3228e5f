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

#include "solve/proofs.h"
#include "qp/answer.h"

namespace pelmora::solve {

// `tolerance`: ProxQP's absolute (and relative) residual tolerance, on the
// primal rows and the gradient of the Lagrangian alike.
QpAnswer proxqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget);
QpAnswer proxqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget);

}  // namespace pelmora::solve
