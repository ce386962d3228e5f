#include "conic/ldl.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

namespace pelmora::conic {
namespace {

// Pivots of the wrong sign or smaller than kPivotLeast become kPivotReplacement.
constexpr double kPivotLeast = 1e-13, kPivotReplacement = 1e-7;
// Rows of L factorised between two looks at whether to stop.
constexpr int kColumnsBetweenChecks = 8;

}  // namespace

SparseLdl::SparseLdl(int size, const std::vector<int>& start, const std::vector<int>& index, std::vector<int> sign)
    : size_(size), sign_(std::move(sign)) {
  int entries = start[size];
  std::vector<double> ones(entries, 1.0);
  Eigen::Map<const Eigen::SparseMatrix<double, Eigen::ColMajor, int>> upper(size, size, entries, start.data(),
                                                                            index.data(), ones.data());
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> pattern = upper;
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> permutation;
  Eigen::AMDOrdering<int>()(pattern, permutation);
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
  l_start_.assign(size + 1, 0);
  for (int k = 0; k < size; ++k) l_start_[k + 1] = l_start_[k] + l_count_[k];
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
  // Row k of L from the rows above it (the up-looking order): its pattern
  // is the reach of column k's entries in the elimination tree.
  for (int k = 0; k < size_; ++k) {
    if (expired && k % kColumnsBetweenChecks == 0 && expired()) {  // y_ is all zero between rows
      expired_ = true;
      return false;
    }
    int top = size_;
    flag_[k] = k;
    l_count_[k] = 0;
    for (int t = c_start_[k]; t < c_start_[k + 1]; ++t) {
      int i = c_index_[t];
      y_[i] += c_value_[t];
      int length = 0;
      for (; flag_[i] != k; i = parent_[i]) {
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
      int end = l_start_[i] + l_count_[i];
      for (int p = l_start_[i]; p < end; ++p) y_[l_index_[p]] -= l_value_[p] * yi;
      double l = yi / d_[i];
      d -= l * yi;
      l_index_[end] = k;
      l_value_[end] = l;
      ++l_count_[i];
    }
    if (!std::isfinite(d)) return false;
    if (sign_[k] * d < kPivotLeast) {
      d = sign_[k] * kPivotReplacement;
      ++replaced_;
    }
    d_[k] = d;
  }
  return true;
}

void SparseLdl::solve(double* x) const {
  for (int k = 0; k < size_; ++k) work_[k] = x[order_[k]];
  for (int j = 0; j < size_; ++j) {
    double v = work_[j];
    for (int p = l_start_[j]; p < l_start_[j + 1]; ++p) work_[l_index_[p]] -= l_value_[p] * v;
  }
  for (int j = 0; j < size_; ++j) work_[j] /= d_[j];
  for (int j = size_ - 1; j >= 0; --j) {
    double v = work_[j];
    for (int p = l_start_[j]; p < l_start_[j + 1]; ++p) v -= l_value_[p] * work_[l_index_[p]];
    work_[j] = v;
  }
  for (int k = 0; k < size_; ++k) x[order_[k]] = work_[k];
}

}  // namespace pelmora::conic
