// ProxQP's sparse back end: Q, the equality rows and the other rows (column
// bounds among them, as rows of their own) in compressed columns.
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include <Eigen/SparseCore>
#include <proxsuite/helpers/common.hpp>
#include <proxsuite/proxqp/sparse/sparse.hpp>

#include "qp/proxqp/matrices.h"
#include "qp/proxqp/proxqp_solve.h"
#include "qp/proxqp/qp_parts.h"
#include "qp/proxqp/slices.h"

namespace pelmora::solve {
using qp_matrices::SparseMatrix;

QpAnswer proxqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget) {
  QpAnswer answer;
  proxqp_slices::RunStart start;  // the budget counts the setup
  const double infinity = proxsuite::helpers::infinite_bound<double>::value();
  QpParts parts = take_apart(f, infinity);
  int n = parts.n, n_eq = static_cast<int>(parts.equal_rows.size());
  int n_rows = static_cast<int>(parts.other_rows.size()), n_in = n_rows + static_cast<int>(parts.bounded.size());
  try {
    // ProxQP's inputs, held by a shared_ptr as the solver object is: a setup
    // or a slice left to end on its own holds them too.
    struct Inputs {
      SparseMatrix h, a, c;
      Eigen::VectorXd g, b, l, u;
    };
    auto in = std::make_shared<Inputs>();
    in->h = qp_matrices::sparse_upper_q(f);
    in->a = qp_matrices::sparse_rows(f, parts.equal_rows);
    in->c = qp_matrices::sparse_rows(f, parts.other_rows, parts.bounded);
    in->g = Eigen::Map<const Eigen::VectorXd>(parts.g.data(), n);
    Eigen::VectorXd &b = in->b, &l = in->l, &u = in->u;
    b.resize(n_eq);
    l.resize(n_in);
    u.resize(n_in);
    for (int k = 0; k < n_eq; ++k) b[k] = f.row_lower[parts.equal_rows[k]];
    for (int k = 0; k < n_rows; ++k) {
      l[k] = proxqp_side(f.row_lower[parts.other_rows[k]], infinity);
      u[k] = proxqp_side(f.row_upper[parts.other_rows[k]], infinity);
    }
    for (size_t k = 0; k < parts.bounded.size(); ++k) {
      l[n_rows + k] = parts.lower[parts.bounded[k]];
      u[n_rows + k] = parts.upper[parts.bounded[k]];
    }
    auto qp = std::make_shared<proxsuite::proxqp::sparse::QP<double, int>>(n, n_eq, n_in);
    proxqp_slices::set_tolerances(qp->settings, tolerance);
    auto init = [qp, in] { qp->init(in->h, in->g, in->a, in->b, in->c, in->l, in->u); };
    if (!proxqp_slices::init_beside(init, budget, start, answer.end)) return answer;
    bool left = false;
    answer.end = proxqp_slices::run(qp, budget, start, answer.iterations, left);
    if (left) return answer;
    const auto& r = qp->results;
    answer.x.assign(r.x.data(), r.x.data() + n);
    std::vector<double> box(n, 0.0);
    for (size_t k = 0; k < parts.bounded.size(); ++k) box[parts.bounded[k]] = r.z[n_rows + k];
    highs_duals(f, parts, r.y.data(), r.z.data(), box.data(), answer);
  } catch (const std::exception&) {
    // ProxSuite refuses what it cannot take (sizes, a factorisation that
    // fails) by exceptions: another way solves the QP.
    answer.end = QpAnswer::End::Failed;
  }
  return answer;
}

}  // namespace pelmora::solve
