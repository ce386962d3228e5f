#include "conic/ldl.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

#include "solve/dense_end.h"
#include "solve/kernels/dense_quasidefinite.h"
#include "solve/kernels/kernels.h"

namespace pelmora::conic {
namespace {

// Pivots of the wrong sign or smaller than kPivotLeast become kPivotReplacement.
constexpr double kPivotLeast = 1e-13, kPivotReplacement = 1e-7;
// Rows of L factorised between two looks at whether to stop.
constexpr int kColumnsBetweenChecks = 8;
// The same pattern is factorised at every iteration (15 to 40 of them), so a
// dense end pays from smaller factorisations and blocks on than for a
// solver that factorises a few times: a risk limit with a dense W of 300
// columns, whose factor ends in a dense block of its columns and rows,
// spent 15 ms an iteration column by column and spends about half of that.
constexpr double kDenseLeastSeconds = 1e-3;
constexpr int kDenseLeastTail = 64;

// The pattern of K + K' from K's upper triangle (each column's rows
// ascending, as the ordering takes them): column j's own rows, then those
// of the columns that have j among theirs. The same pattern, in the same
// order, as the ordering's own sum of the triangle and its transpose, which
// costs two copies and a merge.
Eigen::SparseMatrix<double, Eigen::ColMajor, int> symmetric_pattern(int size, const std::vector<int>& start,
                                                                    const std::vector<int>& index) {
  std::vector<int> count(size, 0);
  for (int j = 0; j < size; ++j) {
    count[j] += start[j + 1] - start[j];
    for (int t = start[j]; t < start[j + 1]; ++t)
      if (index[t] != j) ++count[index[t]];
  }
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> pattern(size, size);
  int* outer = pattern.outerIndexPtr();
  outer[0] = 0;
  for (int j = 0; j < size; ++j) outer[j + 1] = outer[j] + count[j];
  pattern.resizeNonZeros(outer[size]);
  int* rows = pattern.innerIndexPtr();
  std::fill(pattern.valuePtr(), pattern.valuePtr() + outer[size], 0.0);
  std::vector<int> next(outer, outer + size);
  for (int j = 0; j < size; ++j)
    for (int t = start[j]; t < start[j + 1]; ++t) rows[next[j]++] = index[t];
  for (int j = 0; j < size; ++j)
    for (int t = start[j]; t < start[j + 1]; ++t)
      if (index[t] != j) rows[next[index[t]]++] = j;
  return pattern;
}

bool ask(void* expired) { return (*static_cast<const std::function<bool()>*>(expired))(); }

}  // namespace

SparseLdl::SparseLdl(int size, const std::vector<int>& start, const std::vector<int>& index, std::vector<int> sign,
                     int threads)
    : size_(size), split_(size), threads_(threads), sign_(std::move(sign)) {
  int entries = start[size];
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> pattern = symmetric_pattern(size, start, index);
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> permutation;
  Eigen::internal::minimum_degree_ordering(pattern, permutation);
  order_.assign(permutation.indices().data(), permutation.indices().data() + size);
  inverse_.resize(size);
  for (int k = 0; k < size; ++k) inverse_[order_[k]] = k;

  // The permuted upper triangle: K's (i, j) goes to (min, max) of (inverse i, inverse j).
  c_start_.assign(size + 1, 0);
  for (int j = 0; j < size; ++j)
    for (int t = start[j]; t < start[j + 1]; ++t)
      ++c_start_[std::max(inverse_[index[t]], inverse_[j]) + 1];
  std::partial_sum(c_start_.begin(), c_start_.end(), c_start_.begin());
  c_index_.resize(entries);
  c_of_.resize(entries);
  c_value_.resize(entries);
  std::vector<int> next(c_start_.begin(), c_start_.end() - 1);
  for (int j = 0; j < size; ++j)
    for (int t = start[j]; t < start[j + 1]; ++t) {
      int a = inverse_[index[t]], b = inverse_[j];
      int at = next[std::max(a, b)]++;
      c_index_[at] = std::min(a, b);
      c_of_[t] = at;
    }
  std::vector<int> sign_permuted(size);
  for (int k = 0; k < size; ++k) sign_permuted[k] = sign_[order_[k]];
  sign_.swap(sign_permuted);

  // The elimination tree and the count of each column of L.
  parent_.assign(size, -1);
  flag_.assign(size, -1);
  l_count_.assign(size, 0);
  for (int k = 0; k < size; ++k) {
    flag_[k] = k;
    for (int t = c_start_[k]; t < c_start_[k + 1]; ++t)
      for (int i = c_index_[t]; i < k && flag_[i] != k; i = parent_[i]) {
        if (parent_[i] == -1) parent_[i] = k;
        ++l_count_[i];
        flag_[i] = k;
      }
  }
  // The dense end, where it pays; the columns before it keep their
  // entries in its rows.
  double seconds = 0.0;
  split_ = size - solve::dense_end::columns(
                      solve::dense_end::work_before([&](int j) { return l_count_[j]; }, size), seconds, kDenseLeastSeconds,
                      kDenseLeastTail);
  size_t dense = static_cast<size_t>(size - split_);
  dense_.resize(dense * dense);
  above_dense_.resize(split_);
  below_dense_.resize(split_);
  l_start_.assign(size + 1, 0);
  for (int k = 0; k < size; ++k) l_start_[k + 1] = l_start_[k] + (k < split_ ? l_count_[k] : 0);
  l_index_.resize(l_start_[size]);
  l_value_.resize(l_start_[size]);
  d_.resize(size);
  y_.assign(size, 0.0);
  work_.resize(size);
  pattern_.resize(size);
}

bool SparseLdl::factor(const std::vector<double>& value, const std::function<bool()>& expired) {
  for (size_t t = 0; t < c_of_.size(); ++t) c_value_[c_of_[t]] = value[t];
  replaced_ = 0;
  expired_ = false;
  std::fill(flag_.begin(), flag_.end(), -1);
  const size_t dense = static_cast<size_t>(size_ - split_);
  std::fill(dense_.begin(), dense_.end(), 0.0);
  // Row k of L from the rows above it (the up-looking order): its pattern
  // is the reach of column k's entries in the elimination tree. A row of
  // the dense end takes its entries in the sparse columns so (from their
  // entries above the dense end alone), and its own entries there go to the
  // dense end; the sparse columns' updates of it come after.
  for (int k = 0; k < size_; ++k) {
    if (expired && k % kColumnsBetweenChecks == 0 && expired()) {  // y_ is all zero between rows
      expired_ = true;
      return false;
    }
    bool sparse = k < split_;
    if (k == split_)
      for (int j = 0; j < split_; ++j) above_dense_[j] = l_start_[j] + l_count_[j];
    int top = size_;
    flag_[k] = k;
    if (sparse) l_count_[k] = 0;
    for (int t = c_start_[k]; t < c_start_[k + 1]; ++t) {
      int i = c_index_[t];
      if (i >= split_) {  // (k, i) of the dense end's lower triangle
        dense_[(i - split_) * dense + (k - split_)] += c_value_[t];
        continue;
      }
      y_[i] += c_value_[t];
      int length = 0;
      for (; flag_[i] != k && i < split_; i = parent_[i]) {
        pattern_[length++] = i;
        flag_[i] = k;
      }
      while (length > 0) pattern_[--top] = pattern_[--length];
    }
    double d = y_[k];
    y_[k] = 0.0;
    for (; top < size_; ++top) {
      int i = pattern_[top];
      double yi = y_[i];
      y_[i] = 0.0;
      int end = sparse ? l_start_[i] + l_count_[i] : above_dense_[i];
      for (int p = l_start_[i]; p < end; ++p) y_[l_index_[p]] -= l_value_[p] * yi;
      double l = yi / d_[i];
      d -= l * yi;
      end = l_start_[i] + l_count_[i]++;
      l_index_[end] = k;
      l_value_[end] = l;
    }
    if (!sparse) continue;
    if (!std::isfinite(d)) return false;
    if (sign_[k] * d < kPivotLeast) {
      d = sign_[k] * kPivotReplacement;
      ++replaced_;
    }
    d_[k] = d;
  }
  if (dense == 0) return true;
  for (int j = 0; j < split_; ++j) below_dense_[j] = l_start_[j] + l_count_[j];
  solve::SparseColumnsBefore columns;
  columns.split = split_;
  columns.begin = above_dense_.data();
  columns.end = below_dense_.data();
  columns.rows = l_index_.data();
  columns.values = l_value_.data();
  columns.d = d_.data();
  solve::PivotSigns signs;
  signs.sign = sign_.data() + split_;
  signs.least = kPivotLeast;
  signs.replacement = kPivotReplacement;
  solve::KernelStop stop{expired ? &ask : nullptr, const_cast<std::function<bool()>*>(&expired)};
  bool done = solve::kernels().dense_end_ldl(dense_.data(), size_ - split_, columns, signs, threads_, &stop);
  replaced_ += signs.replaced;
  expired_ = stop.fired;
  return done;
}

void SparseLdl::solve(double* x) const {
  for (int k = 0; k < size_; ++k) work_[k] = x[order_[k]];
  // Row j is complete once the columns before it are through: D^-1 comes along.
  for (int j = 0; j < split_; ++j) {
    double v = work_[j];
    for (int p = l_start_[j]; p < l_start_[j + 1]; ++p) work_[l_index_[p]] -= l_value_[p] * v;
    work_[j] = v / d_[j];
  }
  if (split_ < size_) {
    int dense = size_ - split_;
    Eigen::Map<const Eigen::MatrixXd> factor(dense_.data(), dense, dense);
    Eigen::Map<Eigen::VectorXd> end(work_.data() + split_, dense);
    solve::dense_quasidefinite_solve(factor, end);
  }
  for (int j = split_ - 1; j >= 0; --j) {
    double v = work_[j];
    for (int p = l_start_[j]; p < l_start_[j + 1]; ++p) v -= l_value_[p] * work_[l_index_[p]];
    work_[j] = v;
  }
  for (int k = 0; k < size_; ++k) x[order_[k]] = work_[k];
}

}  // namespace pelmora::conic
