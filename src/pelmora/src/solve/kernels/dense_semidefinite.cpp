// The dense convexity test, blocked so that most of its work is one matrix
// product per panel of columns (the outer approximation's small blocks and
// the dense Q of thousands of columns alike). Within a panel each column is
// brought up to date from the panel's earlier columns just before it is
// pivoted on (its pivot chosen from the diagonal kept current apart); the
// columns after the panel then take the whole panel's update at once, split
// among a few threads on a large matrix.
#include <algorithm>
#include <numeric>

#include <Eigen/Core>

#include "solve/kernels/kernels.h"
#include "solve/kernels/panel_update.h"

namespace pelmora::solve {
namespace {

using Index = Eigen::Index;
using Matrix = DenseMap;

// The lower triangle of a(from.., from..) less the columns first..from-1 of
// L times D times their transpose.
void update_trailing(Matrix& a, Index first, Index from, ThreadTeam* team) {
  Index rows = a.rows() - from, width = from - first;
  if (rows <= 0 || width <= 0) return;
  Eigen::MatrixXd weighted = a.block(from, first, rows, width) * a.diagonal().segment(first, width).asDiagonal();
  subtract_panel(a, first, from, weighted, team);
}

// Exchanges rows and columns j < q of the symmetric matrix held in the lower
// triangle (the factor's rows left of j with them).
void exchange(Matrix& a, Index j, Index q) {
  a.row(j).head(j).swap(a.row(q).head(j));
  std::swap(a(j, j), a(q, q));
  for (Index i = j + 1; i < q; ++i) std::swap(a(i, j), a(q, i));
  for (Index i = q + 1; i < a.rows(); ++i) std::swap(a(i, j), a(i, q));
}

// The rest from row j on, every pivot left at most tol: semi-definite where
// no diagonal entry is below -tol and every other entry is negligible.
bool rest_vanishes(const Matrix& a, Index j, double tol) {
  for (Index c = j; c < a.rows(); ++c) {
    if (a(c, c) < -tol) return false;
    for (Index i = c + 1; i < a.rows(); ++i)
      if (!negligible_entry(a(i, c), std::min(a(i, i), a(c, c)), tol)) return false;
  }
  return true;
}

}  // namespace

bool dense_semidefinite(double* data, int order_of_a, double tol, int* order, int* pivots, int threads, KernelStop* stop) {
  const Index k = order_of_a;
  std::unique_ptr<ThreadTeam> team = team_for(k, threads);
  Matrix a(data, k, k);
  std::iota(order, order + k, 0);
  *pivots = 0;
  Eigen::VectorXd diagonal = a.diagonal();  // of the rest, kept current step by step
  Eigen::VectorXd weighted(kPanel);
  for (Index first = 0; first < k; first += kPanel) {
    if (first > 0 && stop && stop->now()) return false;  // between panels
    Index end = std::min(k, first + kPanel);
    for (Index j = first; j < end; ++j) {
      // The largest diagonal entry, the first row of the model among equals.
      Index q = j;
      for (Index i = j + 1; i < k; ++i)
        if (diagonal[i] > diagonal[q] || (diagonal[i] == diagonal[q] && order[i] < order[q])) q = i;
      double d = diagonal[q];
      if (d < -tol) return false;
      if (d <= tol) {
        update_trailing(a, first, j, team.get());
        return rest_vanishes(a, j, tol);
      }
      if (q != j) {
        exchange(a, j, q);
        std::swap(diagonal[j], diagonal[q]);
        std::swap(order[j], order[q]);
      }
      Index width = j - first, below = k - j - 1;
      if (width > 0 && below > 0) {
        weighted.head(width) =
            a.diagonal().segment(first, width).cwiseProduct(a.row(j).segment(first, width).transpose());
        a.col(j).tail(below).noalias() -= a.block(j + 1, first, below, width) * weighted.head(width);
      }
      a(j, j) = d;
      a.col(j).tail(below) /= d;
      for (Index i = j + 1; i < k; ++i) diagonal[i] -= d * a(i, j) * a(i, j);
      *pivots = static_cast<int>(j + 1);
    }
    update_trailing(a, first, end, team.get());
  }
  return true;
}

}  // namespace pelmora::solve
