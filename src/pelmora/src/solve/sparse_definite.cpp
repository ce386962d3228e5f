#include "solve/sparse_definite.h"

#include <algorithm>
#include <memory>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

#include "solve/kernels/kernels.h"
#include "solve/sparse_row_step.h"

namespace pelmora::solve {
namespace {

// The trailing columns go dense once their part of L is this share full,
// as far as they are at most kDenseMost (800 MB as a dense matrix).
constexpr double kDenseShare = 0.4;
constexpr int kDenseMost = 10000;
// Multiply-adds between two questions to `stop`.
constexpr long kWorkBetweenPolls = 1L << 22;
// The quickest pace of a multiply-add measured in the sparse rows (1 to 2.2
// ns on Q = B'B + 0.1 I of 10,000 to 35,000 columns, three entries a column
// of B, beside other work) and in the dense part's panels (m^3 / 3 of them
// for m columns: 1e-11 s on 4 threads, 7e-11 on one).
constexpr double kSparseUpdateSeconds = 1e-9, kDenseUpdateSeconds = 5e-12;

// The approximate minimum degree order of A's pattern: order[new] = old.
std::vector<int> fill_reducing_order(int k, const std::vector<int>& start, const std::vector<int>& index,
                                     const std::vector<double>& value) {
  Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, int>> lower(k, k, start[k], start.data(),
                                                                            index.data(), value.data());
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> pattern = lower;
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order;
  Eigen::AMDOrdering<int>()(pattern, order);
  return std::vector<int>(order.indices().data(), order.indices().data() + k);
}

}  // namespace

SparseDefinite::SparseDefinite(int k, const std::vector<int>& start, const std::vector<int>& index,
                               const std::vector<double>& value, CheckStop* stop, double most_entries)
    : k_(k), dense_from_(k), start_(k + 1, 0), parent_(k, -1), column_start_(1, 0), stop_(stop) {
  std::vector<int> order = fill_reducing_order(k, start, index, value), place(k);
  for (int i = 0; i < k; ++i) place[order[i]] = i;
  // P A P''s upper triangle: each entry in the column of its later index.
  for (int c = 0; c < k; ++c)
    for (int p = start[c]; p < start[c + 1]; ++p) ++start_[std::max(place[index[p]], place[c]) + 1];
  for (int c = 0; c < k; ++c) start_[c + 1] += start_[c];
  row_.resize(start_[k]);
  value_.resize(start_[k]);
  std::vector<int> next(start_.begin(), start_.end() - 1);
  for (int c = 0; c < k; ++c)
    for (int p = start[c]; p < start[c + 1]; ++p) {
      int i = place[index[p]], j = place[c];
      int at = next[std::max(i, j)]++;
      row_[at] = std::min(i, j);
      value_[at] = value[p];
    }
  // The elimination tree and the entries of each column of L below its
  // diagonal: row r of L reaches from each entry of A's column r up the tree.
  std::vector<long> below(k, 0);
  std::vector<int> seen(k, -1);
  long entries = 0, poll_at = kWorkBetweenPolls;
  for (int r = 0; r < k; ++r) {
    seen[r] = r;
    for (int p = start_[r]; p < start_[r + 1]; ++p)
      for (int i = row_[p]; seen[i] != r; i = parent_[i]) {
        if (parent_[i] == -1) parent_[i] = r;
        ++below[i];
        seen[i] = r;
        ++entries;
      }
    if (entries >= poll_at) {
      poll(stop_);
      poll_at = entries + kWorkBetweenPolls;
    }
    if (static_cast<double>(entries) > most_entries) {
      counted_all_ = false;
      break;
    }
  }
  factor_entries_ = static_cast<double>(entries);
  for (long count : below) factor_updates_ += 0.5 * static_cast<double>(count) * static_cast<double>(count);
  if (!counted_all_) return;
  // The least column from which on L is filled in to kDenseShare.
  double filled = 0.0;
  for (int j = k - 1; j >= 0 && k - j <= kDenseMost; --j) {
    filled += static_cast<double>(below[j]);
    double m = k - j;
    if (filled >= kDenseShare * m * (m - 1) / 2) dense_from_ = j;
  }
  column_start_.resize(dense_from_ + 1);
  for (int j = 0; j < dense_from_; ++j) {
    column_start_[j + 1] = column_start_[j] + below[j];
    sparse_updates_ += 0.5 * static_cast<double>(below[j]) * static_cast<double>(below[j]);
  }
}

double SparseDefinite::least_seconds() const {
  double m = k_ - dense_from_;
  return kSparseUpdateSeconds * sparse_updates_ + kDenseUpdateSeconds * m * m * m / 3.0;
}

bool SparseDefinite::positive(double shift, double threshold, int threads) {
  const int k = k_, p = dense_from_, m = k - p;
  std::vector<double> pivot(p), y(k, 0.0);
  // L's columns and the dense part, left unset: large, and filled as the
  // rows come (the dense part zeroed once the sparse rows are done).
  std::unique_ptr<int[]> l_row(new int[column_start_[p]]);
  std::unique_ptr<double[]> l_value(new double[column_start_[p]]), dense;
  std::vector<long> next(column_start_.begin(), column_start_.end() - 1);
  std::vector<char> marked(k, 0);
  std::vector<int> reach(k), path(k);
  long work = 0, poll_at = kWorkBetweenPolls;
  SparseRows<long> rows{start_.data(), row_.data(), value_.data(), parent_.data(), p, column_start_.data(),
                        next.data(), l_row.get(), l_value.get(), pivot.data(), y.data(), marked.data(),
                        path.data(), reach.data()};
  for (int r = 0; r < k; ++r) {
    double d = shift + sparse_row_step(rows, r, work);
    if (r < p) {
      if (!(d > threshold)) return false;
      pivot[r] = d;
    } else {
      if (r == p) dense = zeroed_square(m, stop_);
      // Row r of the dense part, brought up to date (its lower triangle, by columns).
      int c = r - p;
      for (int i = p; i < r; ++i) {
        dense[static_cast<size_t>(i - p) * m + c] = y[i];
        y[i] = 0.0;
      }
      dense[static_cast<size_t>(c) * m + c] = d;
      work += m;
    }
    if (work >= poll_at) {
      poll(stop_);
      poll_at = work + kWorkBetweenPolls;
    }
  }
  if (m == 0) return true;
  return run_kernel(stop_, [&](KernelStop* asked) {
    return kernels().dense_definite(dense.get(), m, threshold, threads, asked);
  });
}

}  // namespace pelmora::solve
