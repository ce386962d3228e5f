#include "solve/kernels/dense_quasidefinite.h"

#include <cmath>
#include <vector>

#include "solve/kernels/kernels.h"
#include "solve/kernels/panel_update.h"

namespace pelmora::solve {
namespace {

using Index = Eigen::Index;

// The panel's square a(first..end-1, first..end-1), brought up to date
// already, factorised in place column by column; `weights` gets D's part.
bool factorise_square(DenseMap& a, Index first, Index end, Eigen::VectorXd& weights, PivotSigns* signs) {
  for (Index j = first; j < end; ++j) {
    Index width = j - first;
    if (width > 0) {
      Eigen::VectorXd scaled = a.row(j).segment(first, width).transpose().cwiseProduct(weights.head(width));
      a.col(j).segment(j, end - j).noalias() -= a.block(j, first, end - j, width) * scaled;
    }
    double d = a(j, j);
    if (!std::isfinite(d)) return false;
    if (signs && signs->sign[j] * d < signs->least) {
      d = a(j, j) = signs->sign[j] * signs->replacement;
      ++signs->replaced;
    }
    if (d == 0.0) return false;
    weights[width] = d;
    a.col(j).segment(j + 1, end - j - 1) /= d;
  }
  return true;
}

// Both factorisations: `signs` and `stop` may be null.
bool factorise_in_panels(double* data, int order_of_a, ThreadTeam* team, PivotSigns* signs, KernelStop* stop) {
  const Index k = order_of_a;
  DenseMap a(data, k, k);
  Eigen::VectorXd weights(kPanel);
  for (Index first = 0; first < k; first += kPanel) {
    if (first > 0 && stop && stop->now()) return false;  // between panels
    Index end = std::min(k, first + kPanel), width = end - first, rows = k - end;
    if (!factorise_square(a, first, end, weights, signs)) return false;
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

}  // namespace

bool dense_quasidefinite(double* data, int order_of_a, ThreadTeam* team) {
  return factorise_in_panels(data, order_of_a, team, nullptr, nullptr);
}

void subtract_sparse_columns(double* a, int k, const SparseColumnsBefore& columns, ThreadTeam* team) {
  const int split = columns.split;
  // A column with entries in more than 1/kGatheredShare of the block's rows
  // is gathered into a dense one, kGatheredMost at a time, and their product
  // taken off at the dense pace: its scattered updates touch a cache line of
  // the block for each multiply-add, and the few columns of thousands of
  // entries each that end the sparse part of a factor coupled at random
  // take most of the time (the update of a block of 5,000 rows: 1.4 s
  // scattered, 0.3 s so, on a loaded machine).
  constexpr int kGatheredShare = 8, kGatheredMost = 128;
  std::vector<int> gathered;
  for (int j = 0; j < split; ++j)
    if (static_cast<long>(columns.end[j] - columns.begin[j]) * kGatheredShare > k) gathered.push_back(j);
  DenseMap block(a, k, k);
  for (size_t first = 0; first < gathered.size(); first += kGatheredMost) {
    int width = static_cast<int>(std::min(gathered.size() - first, static_cast<size_t>(kGatheredMost)));
    Eigen::MatrixXd factor = Eigen::MatrixXd::Zero(k, width), weighted(k, width);
    for (int c = 0; c < width; ++c) {
      int j = gathered[first + c];
      for (int p = columns.begin[j]; p < columns.end[j]; ++p) factor(columns.rows[p] - split, c) = columns.values[p];
      weighted.col(c) = factor.col(c) * columns.d[j];
    }
    subtract_product(block, weighted, factor, team);
  }
  // The other columns' updates, single and scattered: each member of the
  // team takes a range of the block's columns of about even area in its
  // lower triangle.
  std::vector<bool> taken(split, false);
  for (int j : gathered) taken[j] = true;
  int members = team ? team->size() : 1;
  std::vector<int> bound(members + 1, k);
  bound[0] = 0;
  double total = 0.5 * static_cast<double>(k) * (k + 1.0), done = 0.0;
  for (int c = 0, m = 1; c < k && m < members; ++c) {
    done += k - c;
    if (done >= total * m / members) bound[m++] = c + 1;
  }
  auto update = [&](int member) {
    const int from = bound[member] + split, to = bound[member + 1] + split;
    for (int j = 0; j < split; ++j) {
      if (taken[j]) continue;
      int p = columns.begin[j], end = columns.end[j];
      while (p < end && columns.rows[p] < from) ++p;
      for (; p < end && columns.rows[p] < to; ++p) {
        double weighted = columns.values[p] * columns.d[j];
        double* column = a + static_cast<size_t>(columns.rows[p] - split) * k - split;
        for (int q = p; q < end; ++q) column[columns.rows[q]] -= columns.values[q] * weighted;
      }
    }
  };
  if (team) team->run(update);
  else update(0);
}

bool dense_end_ldl(double* a, int k, const SparseColumnsBefore& columns, PivotSigns& signs, int threads,
                   KernelStop* stop) {
  std::unique_ptr<ThreadTeam> team = team_for(k, threads);
  subtract_sparse_columns(a, k, columns, team.get());
  if (stop && stop->now()) return false;
  return factorise_in_panels(a, k, team.get(), &signs, stop);
}

void dense_quasidefinite_solve(const Eigen::Ref<const Eigen::MatrixXd>& factor, Eigen::Ref<Eigen::VectorXd> x) {
  factor.triangularView<Eigen::UnitLower>().solveInPlace(x);
  x.array() /= factor.diagonal().array();
  factor.triangularView<Eigen::UnitLower>().transpose().solveInPlace(x);
}

}  // namespace pelmora::solve
