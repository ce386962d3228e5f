// PIQP's sparse back end: Q's upper triangle, the equality rows and the other
// rows in compressed columns, the column bounds as its box.
#include <memory>
#include <vector>

#include "qp/piqp/dense_tail_kkt.h"
#include "qp/piqp/piqp_solve.h"
#include "qp/piqp/watched_run.h"
#include "qp/proxqp/matrices.h"

namespace pelmora::solve {

QpAnswer piqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget) {
  using Preconditioner = piqp_run::Watched<piqp::sparse::RuizEquilibration<double, int>>;
  QpParts parts = take_apart(f, PIQP_INF);
  // Held by a shared_ptr: a factorisation left to end on its own holds it too.
  auto solver = std::make_shared<piqp_run::WatchedSolver<piqp::SparseSolver<double, int, Preconditioner>>>();
  return piqp_run::run(*solver, f, parts, tolerance, budget, [&](auto s) {
    auto in = std::make_shared<qp_matrices::Inputs<qp_matrices::SparseMatrix>>();
    in->p = qp_matrices::sparse_upper_q(f);
    in->a = qp_matrices::sparse_rows(f, parts.equal_rows);
    in->g = qp_matrices::sparse_rows(f, parts.other_rows);
    in->take_vectors(f, parts, PIQP_INF);
    return [s, in] {
      s->setup(in->p, in->c, in->a, in->sides.b, in->g, in->sides.l, in->sides.u, in->lower, in->upper);
      return true;
    };
  }, [&budget](std::unique_ptr<piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>>& kkt) {
    // The seconds PIQP's first factorisation is foreseen to take, its KKT
    // solver made one that factorises the factor's dense end apart where
    // that pays (qp/piqp/dense_tail_kkt.h).
    double seconds = 0.0;
    if (auto tail = piqp_run::DenseTailKkt::from(*kkt, seconds, budget.threads)) kkt = std::move(tail);
    return seconds;
  });
}

}  // namespace pelmora::solve
