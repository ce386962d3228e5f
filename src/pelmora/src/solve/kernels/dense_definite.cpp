// The quick side of the dense convexity test: a blocked Cholesky
// factorisation, without the pivot search and the exchanges of rows and
// columns that the semi-definite test makes at every step. Its pivots all
// above the test's tolerance prove the matrix positive definite (a
// factorisation that completes is one of a matrix within rounding of the
// given one); the first pivot at or below it leaves the question to the
// full test.
#include <cmath>

#include "solve/kernels/kernels.h"
#include "solve/kernels/panel_update.h"

namespace pelmora::solve {

namespace {

using Index = Eigen::Index;

// The panel's square a(first..end-1, first..end-1), brought up to date
// already, factorised in place column by column.
bool factorise_square(DenseMap& a, Index first, Index end, double tol) {
  for (Index j = first; j < end; ++j) {
    Index width = j - first, below = end - j - 1;
    if (width > 0)
      a.col(j).segment(j, end - j).noalias() -=
          a.block(j, first, end - j, width) * a.row(j).segment(first, width).transpose();
    double d = a(j, j);
    if (!(d > tol)) return false;
    double root = std::sqrt(d);
    a(j, j) = root;
    a.col(j).segment(j + 1, below) /= root;
  }
  return true;
}

}  // namespace

bool dense_definite(double* data, int order_of_a, double tol, int threads, KernelStop* stop) {
  const Index k = order_of_a;
  DenseMap a(data, k, k);
  std::unique_ptr<ThreadTeam> team = team_for(k, threads);
  for (Index first = 0; first < k; first += kPanel) {
    if (first > 0 && stop && stop->now()) return false;  // between panels
    Index end = std::min(k, first + kPanel), width = end - first, rows = k - end;
    if (!factorise_square(a, first, end, tol)) return false;
    if (rows == 0) break;
    // The panel's rows below its square: times the square's inverse transposed.
    auto square = a.block(first, first, width, width).triangularView<Eigen::Lower>();
    auto solve_rows = [&](Index r0, Index r1) {
      if (r1 > r0) square.transpose().solveInPlace<Eigen::OnTheRight>(a.block(end + r0, first, r1 - r0, width));
    };
    split_rows(rows, width, team.get(), solve_rows);
    Eigen::MatrixXd panel = a.block(end, first, rows, width);
    subtract_panel(a, first, end, panel, team.get());
  }
  return true;
}

}  // namespace pelmora::solve
