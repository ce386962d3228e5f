// PIQP (a proximal interior-point method for convex QPs), beside ProxQP and
// HiGHS's QP solver. Its sparse back end factorises the regularised KKT
// system with a sparse LDL' (the factor's dense end, where it has one, in
// panels: qp/piqp/dense_tail_kkt.h), its dense one works on dense copies of Q and the
// rows. Nothing of PIQP shows here: only the *_backend.cpp files of this
// folder include its headers (each takes seconds to compile).
//
// PIQP has no callbacks and no time limit, and an interior-point run cannot
// be resumed from where it stopped: the run asks the budget and the stop
// once an iteration instead (qp/piqp/watched_run.h). Its "infeasible" and
// "unbounded" are no proofs: they end the run as a failure, and another way
// decides.
#pragma once

#include "solve/proofs.h"
#include "qp/answer.h"

namespace pelmora::solve {

// `tolerance`: PIQP's absolute residual tolerance on the rows, bounds and
// the Lagrangian's gradient, and on the duality gap. The answer keeps the
// column bounds exactly (PIQP's point, within its tolerance of them, is put
// on them).
QpAnswer piqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget);
QpAnswer piqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget);

}  // namespace pelmora::solve
