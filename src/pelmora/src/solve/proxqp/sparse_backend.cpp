// ProxQP's sparse back end: Q, the equality rows and the other rows (column
// bounds among them, as rows of their own) in compressed columns.
#include <exception>
#include <vector>

#include <Eigen/SparseCore>
#include <proxsuite/helpers/common.hpp>
#include <proxsuite/proxqp/sparse/sparse.hpp>

#include "solve/proxqp/proxqp_solve.h"
#include "solve/proxqp/qp_parts.h"
#include "solve/proxqp/slices.h"

namespace pelmora::solve {
namespace {

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Triplets = std::vector<Eigen::Triplet<double, int>>;

// The rows `rows` of `f` (and, after them, a unit row per column of `columns`).
SparseMatrix rows_of(const LinearForm& f, const std::vector<int>& rows, const std::vector<int>& columns) {
  Triplets t;
  for (size_t k = 0; k < rows.size(); ++k)
    for (size_t e = f.row_start[rows[k]]; e < f.row_start[rows[k] + 1]; ++e)
      t.emplace_back(static_cast<int>(k), f.index[e], f.value[e]);
  int first = static_cast<int>(rows.size());
  for (size_t k = 0; k < columns.size(); ++k) t.emplace_back(first + static_cast<int>(k), columns[k], 1.0);
  SparseMatrix m(first + static_cast<int>(columns.size()), f.num_col());
  m.setFromTriplets(t.begin(), t.end());
  return m;
}

}  // namespace

QpAnswer proxqp_sparse(const LinearForm& f, double tolerance, const QpBudget& budget) {
  QpAnswer answer;
  const double infinity = proxsuite::helpers::infinite_bound<double>::value();
  QpParts parts = take_apart(f, infinity);
  int n = parts.n, n_eq = static_cast<int>(parts.equal_rows.size());
  int n_rows = static_cast<int>(parts.other_rows.size()), n_in = n_rows + static_cast<int>(parts.bounded.size());
  try {
    Triplets q;
    // The upper triangle: entry (i, j) of the lower one is (j, i) there.
    for_each_q_entry(f, [&](int i, int j, double v) { q.emplace_back(j, i, v); });
    SparseMatrix h(n, n);
    h.setFromTriplets(q.begin(), q.end());
    SparseMatrix a = rows_of(f, parts.equal_rows, {}), c = rows_of(f, parts.other_rows, parts.bounded);
    Eigen::VectorXd g = Eigen::Map<const Eigen::VectorXd>(parts.g.data(), n), b(n_eq), l(n_in), u(n_in);
    for (int k = 0; k < n_eq; ++k) b[k] = f.row_lower[parts.equal_rows[k]];
    for (int k = 0; k < n_rows; ++k) {
      l[k] = proxqp_side(f.row_lower[parts.other_rows[k]], infinity);
      u[k] = proxqp_side(f.row_upper[parts.other_rows[k]], infinity);
    }
    for (size_t k = 0; k < parts.bounded.size(); ++k) {
      l[n_rows + k] = parts.lower[parts.bounded[k]];
      u[n_rows + k] = parts.upper[parts.bounded[k]];
    }
    proxsuite::proxqp::sparse::QP<double, int> qp(n, n_eq, n_in);
    proxqp_slices::set_tolerances(qp.settings, tolerance);
    qp.init(h, g, a, b, c, l, u);
    answer.end = proxqp_slices::run(qp, budget, answer.iterations);
    const auto& r = qp.results;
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
