// PIQP's sparse back end: Q's upper triangle, the equality rows and the other
// rows in compressed columns, the column bounds as its box.
#include <vector>

#include "qp/piqp/piqp_solve.h"
#include "qp/piqp/watched_run.h"
#include "qp/proxqp/matrices.h"

namespace pelmora::solve {

QpAnswer piqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget) {
  using Preconditioner = piqp_run::Watched<piqp::sparse::RuizEquilibration<double, int>>;
  QpParts parts = take_apart(f, PIQP_INF);
  piqp_run::WatchedSolver<piqp::SparseSolver<double, int, Preconditioner>> solver;
  return piqp_run::run(solver, f, parts, tolerance, budget, [&](auto& s) {
    qp_matrices::SparseMatrix p = qp_matrices::sparse_upper_q(f);
    qp_matrices::SparseMatrix a = qp_matrices::sparse_rows(f, parts.equal_rows);
    qp_matrices::SparseMatrix g = qp_matrices::sparse_rows(f, parts.other_rows);
    qp_matrices::RowSides sides = qp_matrices::row_sides(f, parts, PIQP_INF);
    Eigen::Map<const Eigen::VectorXd> c(parts.g.data(), parts.n), lower(parts.lower.data(), parts.n),
        upper(parts.upper.data(), parts.n);
    s.setup(p, c, a, sides.b, g, sides.l, sides.u, lower, upper);
  });
}

}  // namespace pelmora::solve
