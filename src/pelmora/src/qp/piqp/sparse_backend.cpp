// PIQP's sparse back end: Q's upper triangle, the equality rows and the other
// rows in compressed columns, the column bounds as its box.
#include <memory>
#include <vector>

#include "qp/piqp/dense_tail.h"
#include "qp/piqp/piqp_solve.h"
#include "qp/piqp/watched_run.h"
#include "qp/proxqp/matrices.h"

namespace pelmora::solve {
namespace {

// The seconds of a multiply-add of PIQP's sparse LDL' factorisation, on the
// slow side: so foreseen, the first factorisations of the largest QPs of
// the standard test set (10,000 columns, dense blocks of Q) came to 1.4 and
// 2.7 s where they took 1.2 and 2.2.
constexpr double kSecondsPerUpdate = 1e-9;

// The seconds PIQP's first factorisation is foreseen to take: its
// multiply-adds are about half the sum of the squares of the factor's column
// counts, known from the symbolic factorisation of its setup.
double first_factorisation(piqp::KKTSolverBase<double, int, piqp::PIQP_SPARSE>& kkt) {
  using Kkt = piqp::sparse::KKT<double, int>;
  if (auto* tail = dynamic_cast<piqp_run::DenseTailKkt*>(&kkt)) return tail->foreseen_seconds();
  auto* full = dynamic_cast<Kkt*>(&kkt);
  if (!full) return 0.0;  // another of PIQP's KKT forms: only the ones after the first are foreseen
  const auto& columns = (full->*piqp_run::Inside<Kkt>::ldlt_of()).L_cols;
  double updates = 0.0;
  for (Eigen::Index j = 0; j + 1 < columns.size(); ++j) {
    double count = static_cast<double>(columns[j + 1] - columns[j]);
    updates += 0.5 * count * count;
  }
  return updates * kSecondsPerUpdate;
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
  }, [](auto& kkt) {
    piqp_run::DenseTailKkt::take_over(kkt);
    return first_factorisation(*kkt);
  });
}

}  // namespace pelmora::solve
