// PIQP's dense back end: Q and the rows as dense matrices, the column bounds
// as its box.
#include <memory>
#include <vector>

#include "qp/piqp/piqp_solve.h"
#include "qp/piqp/watched_run.h"
#include "qp/proxqp/matrices.h"

namespace pelmora::solve {
namespace {

// The seconds of a multiply-add of the dense Cholesky factorisation PIQP's
// dense back end makes of its n x n KKT system (n^3 / 6 of them).
constexpr double kSecondsPerUpdate = 1e-10;
// The seconds of PIQP's setup per entry of the dense copies of Q and the
// rows (copies, equilibration, the KKT system's storage): measured 10 to 15
// ns on portfolios of 100 and 200 columns, foreseen at a few times that.
constexpr double kSecondsPerSetupEntry = 5e-8;

}  // namespace

QpAnswer piqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget) {
  using Preconditioner = piqp_run::Watched<piqp::dense::RuizEquilibration<double>>;
  QpParts parts = take_apart(f, PIQP_INF);
  // Held by a shared_ptr: a factorisation left to end on its own holds it too.
  auto solver = std::make_shared<piqp_run::WatchedSolver<piqp::DenseSolver<double, Preconditioner>>>();
  return piqp_run::run(*solver, f, parts, tolerance, budget, [&](auto s) {
    auto in = std::make_shared<qp_matrices::Inputs<Eigen::MatrixXd>>();
    in->p = qp_matrices::dense_q<Eigen::MatrixXd>(f);
    in->a = qp_matrices::dense_rows<Eigen::MatrixXd>(f, parts.equal_rows);
    in->g = qp_matrices::dense_rows<Eigen::MatrixXd>(f, parts.other_rows);
    in->take_vectors(f, parts, PIQP_INF);
    return [s, in] {
      s->setup(in->p, in->c, in->a, in->sides.b, in->g, in->sides.l, in->sides.u, in->lower, in->upper);
      return true;
    };
  }, kSecondsPerSetupEntry * parts.n * (parts.n + static_cast<double>(parts.equal_rows.size() + parts.other_rows.size())),
  [&](const auto&) {
    double n = parts.n;
    return n * n * n / 6.0 * kSecondsPerUpdate;
  });
}

}  // namespace pelmora::solve
