// ProxQP's dense back end: Q and the rows as dense matrices, the column
// bounds as its box.
#include <algorithm>
#include <exception>
#include <vector>

#include <Eigen/Core>
#include <proxsuite/helpers/common.hpp>
#include <proxsuite/proxqp/dense/dense.hpp>

#include "solve/proxqp/proxqp_solve.h"
#include "solve/proxqp/qp_parts.h"
#include "solve/proxqp/slices.h"

namespace pelmora::solve {
namespace {

constexpr int kEquilibrationPasses = 5;

// ProxQP's dense back end holds its matrices by rows: given so, they are
// taken as they are rather than copied once more.
using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The rows `rows` of `f`, dense.
RowMajor rows_of(const LinearForm& f, const std::vector<int>& rows) {
  RowMajor m = RowMajor::Zero(static_cast<Eigen::Index>(rows.size()), f.num_col());
  for (size_t k = 0; k < rows.size(); ++k)
    for (size_t e = f.row_start[rows[k]]; e < f.row_start[rows[k] + 1]; ++e)
      m(static_cast<Eigen::Index>(k), f.index[e]) += f.value[e];
  return m;
}

// Q, whole: its lower triangle (by columns) written as the rows of the
// upper one, which are contiguous here, then mirrored tile by tile.
RowMajor dense_q(const LinearForm& f) {
  constexpr int kTile = 32;
  int n = f.num_col();
  RowMajor h = RowMajor::Zero(n, n);
  for_each_q_entry(f, [&](int i, int j, double q) { h(j, i) = q; });
  for (int r0 = 0; r0 < n; r0 += kTile)
    for (int c0 = 0; c0 <= r0; c0 += kTile)
      for (int r = r0; r < std::min(n, r0 + kTile); ++r)
        for (int c = c0; c < std::min(r, c0 + kTile); ++c) h(r, c) = h(c, r);
  return h;
}

}  // namespace

QpAnswer proxqp_dense(const LinearForm& f, double tolerance, const QpBudget& budget) {
  QpAnswer answer;
  const double infinity = proxsuite::helpers::infinite_bound<double>::value();
  QpParts parts = take_apart(f, infinity);
  int n = parts.n, n_eq = static_cast<int>(parts.equal_rows.size()), n_in = static_cast<int>(parts.other_rows.size());
  try {
    RowMajor h = dense_q(f);
    RowMajor a = rows_of(f, parts.equal_rows), c = rows_of(f, parts.other_rows);
    Eigen::VectorXd g = Eigen::Map<const Eigen::VectorXd>(parts.g.data(), n), b(n_eq), l(n_in), u(n_in);
    for (int k = 0; k < n_eq; ++k) b[k] = f.row_lower[parts.equal_rows[k]];
    for (int k = 0; k < n_in; ++k) {
      l[k] = proxqp_side(f.row_lower[parts.other_rows[k]], infinity);
      u[k] = proxqp_side(f.row_upper[parts.other_rows[k]], infinity);
    }
    Eigen::VectorXd lower = Eigen::Map<const Eigen::VectorXd>(parts.lower.data(), n);
    Eigen::VectorXd upper = Eigen::Map<const Eigen::VectorXd>(parts.upper.data(), n);
    proxsuite::proxqp::dense::QP<double> qp(n, n_eq, n_in, true, proxsuite::proxqp::HessianType::Dense,
                                            proxsuite::proxqp::DenseBackend::Automatic);
    proxqp_slices::set_tolerances(qp.settings, tolerance);
    // Each pass of its equilibration reads Q across its rows' storage, and
    // ten of them took longer than the solve on a dense Q of 1000 columns;
    // the QP comes scaled already (solve/qp_scaling.h), and after five the
    // iterations are as few.
    qp.settings.preconditioner_max_iter = kEquilibrationPasses;
    qp.init(h, g, a, b, c, l, u, lower, upper);
    answer.end = proxqp_slices::run(qp, budget, answer.iterations);
    const auto& r = qp.results;
    answer.x.assign(r.x.data(), r.x.data() + n);
    highs_duals(f, parts, r.y.data(), r.z.data(), r.z.data() + n_in, answer);
  } catch (const std::exception&) {
    // ProxSuite refuses what it cannot take by exceptions: another way solves the QP.
    answer.end = QpAnswer::End::Failed;
  }
  return answer;
}

}  // namespace pelmora::solve
