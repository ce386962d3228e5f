// PIQP's dense back end: Q and the rows as dense matrices, the column bounds
// as its box.
#include <vector>

#include "qp/piqp/piqp_solve.h"
#include "qp/piqp/watched_run.h"
#include "qp/proxqp/matrices.h"

namespace pelmora::solve {
namespace {

// The seconds of a multiply-add of the dense Cholesky factorisation PIQP's
// dense back end makes of its n x n KKT system (n^3 / 6 of them).
constexpr double kSecondsPerUpdate = 1e-10;

}  // namespace

QpAnswer piqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget) {
  using Preconditioner = piqp_run::Watched<piqp::dense::RuizEquilibration<double>>;
  QpParts parts = take_apart(f, PIQP_INF);
  piqp_run::WatchedSolver<piqp::DenseSolver<double, Preconditioner>> solver;
  return piqp_run::run(solver, f, parts, tolerance, budget, [&](auto& s) {
    Eigen::MatrixXd p = qp_matrices::dense_q<Eigen::MatrixXd>(f);
    Eigen::MatrixXd a = qp_matrices::dense_rows<Eigen::MatrixXd>(f, parts.equal_rows);
    Eigen::MatrixXd g = qp_matrices::dense_rows<Eigen::MatrixXd>(f, parts.other_rows);
    qp_matrices::RowSides sides = qp_matrices::row_sides(f, parts, PIQP_INF);
    Eigen::Map<const Eigen::VectorXd> c(parts.g.data(), parts.n), lower(parts.lower.data(), parts.n),
        upper(parts.upper.data(), parts.n);
    s.setup(p, c, a, sides.b, g, sides.l, sides.u, lower, upper);
  }, [&](const auto&) {
    double n = parts.n;
    return n * n * n / 6.0 * kSecondsPerUpdate;
  });
}

}  // namespace pelmora::solve
