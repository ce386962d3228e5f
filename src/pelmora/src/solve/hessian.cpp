#include "solve/hessian.h"

#include <algorithm>

namespace pelmora::solve {
namespace {

// The term's entry of H: the diagonal doubled (q x_i^2 is 1/2 (2q) x_i^2).
double entry(int i, int j, double q) { return i == j ? 2.0 * q : q; }

// Terms that cover much of the lower triangle: summed in place in a dense
// copy of it (by columns), read back in order.
HessianLower dense_lower(int n, const std::vector<int>& row, const std::vector<int>& col,
                         const std::vector<double>& val) {
  auto column_start = [n](size_t j) { return j * n - j * (j - 1) / 2; };
  std::vector<double> lower(column_start(n), 0.0);
  for (size_t k = 0; k < val.size(); ++k) {
    int j = std::min(row[k], col[k]), i = std::max(row[k], col[k]);
    lower[column_start(j) + (i - j)] += entry(i, j, val[k]);
  }
  HessianLower h;
  h.start.reserve(n + 1);
  h.index.reserve(std::min(val.size(), lower.size()));
  h.value.reserve(std::min(val.size(), lower.size()));
  for (int j = 0; j < n; ++j) {
    h.start.push_back(h.nonzeros());
    const double* column = lower.data() + column_start(j);
    for (int i = j; i < n; ++i)
      if (column[i - j] != 0.0) {
        h.index.push_back(i);
        h.value.push_back(column[i - j]);
      }
  }
  h.start.push_back(h.nonzeros());
  return h;
}

// Other terms: bucketed by column (the smaller index), each column's
// merged through a running sum per row (`seen` names the column that last
// met a row), its rows then put in order: sorted where they are few, else
// found by a pass over the rows below the diagonal.
HessianLower bucketed_lower(int n, const std::vector<int>& row, const std::vector<int>& col,
                            const std::vector<double>& val) {
  std::vector<int> count(n + 1, 0);
  for (size_t k = 0; k < val.size(); ++k) ++count[std::min(row[k], col[k]) + 1];
  for (int j = 0; j < n; ++j) count[j + 1] += count[j];
  std::vector<int> fill(count.begin(), count.end() - 1);
  std::vector<int> rows(val.size());
  std::vector<double> vals(val.size());
  for (size_t k = 0; k < val.size(); ++k) {
    int j = std::min(row[k], col[k]), i = std::max(row[k], col[k]);
    int p = fill[j]++;
    rows[p] = i;
    vals[p] = entry(i, j, val[k]);
  }
  HessianLower h;
  h.start.reserve(n + 1);
  h.index.reserve(val.size());
  h.value.reserve(val.size());
  std::vector<double> sum(n, 0.0);
  std::vector<int> seen(n, -1), met;
  for (int j = 0; j < n; ++j) {
    h.start.push_back(h.nonzeros());
    met.clear();
    for (int p = count[j]; p < count[j + 1]; ++p) {
      int i = rows[p];
      if (seen[i] != j) {
        seen[i] = j;
        sum[i] = 0.0;
        met.push_back(i);
      }
      sum[i] += vals[p];
    }
    auto take = [&](int i) {
      if (sum[i] == 0.0) return;
      h.index.push_back(i);
      h.value.push_back(sum[i]);
    };
    if (met.size() * 16 < static_cast<size_t>(n - j)) {
      std::sort(met.begin(), met.end());
      for (int i : met) take(i);
    } else {
      for (int i = j; i < n; ++i)
        if (seen[i] == j) take(i);
    }
  }
  h.start.push_back(h.nonzeros());
  return h;
}

}  // namespace

HessianLower lower_hessian(int n, const std::vector<int>& row, const std::vector<int>& col,
                           const std::vector<double>& val) {
  // The dense copy takes no more memory than the buckets would.
  double triangle = 0.5 * n * (n + 1.0);
  return triangle <= 1.5 * static_cast<double>(val.size()) ? dense_lower(n, row, col, val)
                                                          : bucketed_lower(n, row, col, val);
}

}  // namespace pelmora::solve
