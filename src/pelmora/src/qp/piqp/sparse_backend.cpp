// PIQP's sparse back end: Q's upper triangle, the equality rows and the other
// rows in compressed columns, the column bounds as its box.
#include <cmath>
#include <memory>
#include <vector>

#include "qp/piqp/dense_tail_kkt.h"
#include "qp/piqp/piqp_solve.h"
#include "qp/piqp/watched_run.h"
#include "qp/proxqp/matrices.h"

namespace pelmora::solve {
namespace {

// PIQP's setup orders its KKT system and counts its factor's entries:
// foreseen at kSecondsPerSetupEntry a nonzero of Q and the rows, column and
// row (measured 0.12 to 0.15 us on control problems of 1,400 and 5,600
// columns and rows), and kSecondsPerFactorEntry an entry of the factor,
// taken as full as the KKT system's lower triangle (the count takes time in
// the factor's entries; its order is not known before the setup).
constexpr double kSecondsPerSetupEntry = 5e-7, kSecondsPerFactorEntry = 1e-9;

// The seconds PIQP's first factorisation is foreseen to take, its KKT
// solver made one that factorises the factor's dense end apart where that
// pays (qp/piqp/dense_tail_kkt.h).
double first_factorisation(std::unique_ptr<piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>>& kkt,
                            int threads) {
  double seconds = 0.0;
  if (auto tail = piqp_run::DenseTailKkt::from(*kkt, seconds, threads)) kkt = std::move(tail);
  return seconds;
}

}  // namespace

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
  }, kSecondsPerSetupEntry * f.entries() + kSecondsPerFactorEntry * 0.5 * std::pow(f.num_col() + f.num_row(), 2.0),
  [&budget](std::unique_ptr<piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>>& kkt) {
    return first_factorisation(kkt, budget.threads);
  });
}

}  // namespace pelmora::solve
