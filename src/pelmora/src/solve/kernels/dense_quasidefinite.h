// The factorisation A = L D L' without pivoting of a symmetric matrix whose
// leading principal minors are all nonzero, such as a regularised KKT
// system (quasi-definite: every symmetric permutation of it factorises so),
// in panels: the dense block a sparse factorisation ends in
// (qp/piqp/dense_tail_kkt.h). Built into the kernels' libraries only.
#pragma once

#include <Eigen/Core>

#include "solve/kernels/kernels.h"
#include "solve/kernels/thread_team.h"

namespace pelmora::solve {

// Factorises the matrix of order k held column-major in `a` (its lower
// triangle is read, and overwritten with L below the diagonal and D on it).
// False where a pivot is zero or not finite (the factor is then of no use).
// The panels' updates are shared among `team` (may be null: one thread).
bool dense_quasidefinite(double* a, int k, ThreadTeam* team);

// Solves L D L' x = b in place, with a factor made by dense_quasidefinite.
void dense_quasidefinite_solve(const Eigen::Ref<const Eigen::MatrixXd>& factor, Eigen::Ref<Eigen::VectorXd> x);

// Takes the sparse columns' updates off the dense block of order k held
// column-major in `a` (its lower triangle), shared among `team` (may be
// null): a fifth of a factorisation's time or more where thousands of
// columns reach the block.
void subtract_sparse_columns(double* a, int k, const SparseColumnsBefore& columns, ThreadTeam* team);

}  // namespace pelmora::solve
