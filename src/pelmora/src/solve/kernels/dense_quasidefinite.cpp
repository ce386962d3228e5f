#include "solve/kernels/dense_quasidefinite.h"

#include <cmath>

#include "solve/kernels/panel_update.h"

namespace pelmora::solve {
namespace {

using Index = Eigen::Index;

// The panel's square a(first..end-1, first..end-1), brought up to date
// already, factorised in place column by column; `weights` gets D's part.
bool factorise_square(DenseMap& a, Index first, Index end, Eigen::VectorXd& weights) {
  for (Index j = first; j < end; ++j) {
    Index width = j - first;
    if (width > 0) {
      Eigen::VectorXd scaled = a.row(j).segment(first, width).transpose().cwiseProduct(weights.head(width));
      a.col(j).segment(j, end - j).noalias() -= a.block(j, first, end - j, width) * scaled;
    }
    double d = a(j, j);
    if (!std::isfinite(d) || d == 0.0) return false;
    weights[width] = d;
    a.col(j).segment(j + 1, end - j - 1) /= d;
  }
  return true;
}

}  // namespace

bool dense_quasidefinite(double* data, int order_of_a, ThreadTeam* team) {
  const Index k = order_of_a;
  DenseMap a(data, k, k);
  Eigen::VectorXd weights(kPanel);
  for (Index first = 0; first < k; first += kPanel) {
    Index end = std::min(k, first + kPanel), width = end - first, rows = k - end;
    if (!factorise_square(a, first, end, weights)) return false;
    if (rows == 0) break;
    // The panel's rows below its square: times the square's inverse
    // transposed, which leaves them L times D; kept so for the update, then
    // divided by D.
    auto square = a.block(first, first, width, width).triangularView<Eigen::UnitLower>();
    auto solve_rows = [&](Index r0, Index r1) {
      if (r1 > r0) square.transpose().solveInPlace<Eigen::OnTheRight>(a.block(end + r0, first, r1 - r0, width));
    };
    split_rows(rows, width, team, solve_rows);
    Eigen::MatrixXd weighted = a.block(end, first, rows, width);
    a.block(end, first, rows, width) *= weights.head(width).cwiseInverse().asDiagonal();
    subtract_panel(a, first, end, weighted, team);
  }
  return true;
}

void dense_quasidefinite_solve(const Eigen::MatrixXd& factor, Eigen::Ref<Eigen::VectorXd> x) {
  factor.triangularView<Eigen::UnitLower>().solveInPlace(x);
  x.array() /= factor.diagonal().array();
  factor.triangularView<Eigen::UnitLower>().transpose().solveInPlace(x);
}

}  // namespace pelmora::solve
