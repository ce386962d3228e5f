// The dense part of a quasi-definite KKT system's factorisation (the trailing
// columns a sparse one leaves filled in, qp/piqp/dense_tail.h): a blocked
// L D L' without pivoting, whose pivots may take either sign. A quasi-definite
// matrix has such a factorisation in every order of its columns.
#include <cmath>

#include "solve/kernels/kernels.h"
#include "solve/kernels/panel_update.h"

namespace pelmora::solve {

namespace {

using Index = Eigen::Index;

// The panel's square a(first..end-1, first..end-1), brought up to date
// already, factorised in place column by column: L below the diagonal, D on it.
bool factorise_square(DenseMap& a, Index first, Index end) {
  for (Index j = first; j < end; ++j) {
    Index width = j - first, below = end - j - 1;
    if (width > 0) {
      Eigen::VectorXd weighted =
          a.row(j).segment(first, width).transpose().cwiseProduct(a.diagonal().segment(first, width));
      a.col(j).segment(j, end - j).noalias() -= a.block(j, first, end - j, width) * weighted;
    }
    double d = a(j, j);
    if (!(d != 0.0) || !std::isfinite(d)) return false;
    a.col(j).segment(j + 1, below) /= d;
  }
  return true;
}

}  // namespace

bool dense_ldl(double* data, int order_of_a, int threads) {
  const Index k = order_of_a;
  DenseMap a(data, k, k);
  std::unique_ptr<ThreadTeam> team = team_for(k, threads);
  for (Index first = 0; first < k; first += kPanel) {
    Index end = std::min(k, first + kPanel), width = end - first, rows = k - end;
    if (!factorise_square(a, first, end)) return false;
    if (rows == 0) break;
    // The panel's rows below its square: times the square's inverse
    // transposed gives L D there, kept to update the columns after it.
    auto square = a.block(first, first, width, width).triangularView<Eigen::UnitLower>();
    auto solve_rows = [&](Index r0, Index r1) {
      if (r1 > r0) square.transpose().solveInPlace<Eigen::OnTheRight>(a.block(end + r0, first, r1 - r0, width));
    };
    split_rows(rows, width, team.get(), solve_rows);
    Eigen::MatrixXd weighted = a.block(end, first, rows, width);
    a.block(end, first, rows, width) *= a.diagonal().segment(first, width).cwiseInverse().asDiagonal();
    subtract_panel(a, first, end, weighted, team.get());
  }
  return true;
}

}  // namespace pelmora::solve
