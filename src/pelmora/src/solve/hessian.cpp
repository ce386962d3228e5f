#include "solve/hessian.h"

#include <algorithm>

namespace pelmora::solve {
namespace {

// The starts of the buckets of n keys, each key counted by `key(k)` for the
// terms k < size; the last entry is the number of terms.
template <class Key>
std::vector<int> bucket_starts(int n, size_t size, Key key) {
  std::vector<int> start(n + 1, 0);
  for (size_t k = 0; k < size; ++k) ++start[key(k) + 1];
  for (int j = 0; j < n; ++j) start[j + 1] += start[j];
  return start;
}

}  // namespace

HessianLower lower_hessian(int n, const std::vector<int>& row, const std::vector<int>& col,
                           const std::vector<double>& val) {
  // The terms sorted by row (the larger index), then stably by column (the
  // smaller): each column's rows in order, repeated pairs side by side, in
  // time linear in the terms.
  auto lower = [&](size_t k) { return std::min(row[k], col[k]); };
  auto upper = [&](size_t k) { return std::max(row[k], col[k]); };
  std::vector<int> by_row(val.size());
  {
    std::vector<int> fill = bucket_starts(n, val.size(), upper);
    for (size_t k = 0; k < val.size(); ++k) by_row[fill[upper(k)]++] = static_cast<int>(k);
  }
  std::vector<int> start = bucket_starts(n, val.size(), lower);
  std::vector<int> rows(val.size());
  std::vector<double> vals(val.size());
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int k : by_row) {
      int j = lower(k), i = upper(k);
      int p = fill[j]++;
      rows[p] = i;
      vals[p] = i == j ? 2.0 * val[k] : val[k];
    }
  }
  HessianLower h;
  h.start.reserve(n + 1);
  h.index.reserve(val.size());
  h.value.reserve(val.size());
  for (int j = 0; j < n; ++j) {
    h.start.push_back(h.nonzeros());
    for (int p = start[j]; p < start[j + 1];) {
      int i = rows[p];
      double sum = 0.0;
      for (; p < start[j + 1] && rows[p] == i; ++p) sum += vals[p];
      if (sum == 0.0) continue;
      h.index.push_back(i);
      h.value.push_back(sum);
    }
  }
  h.start.push_back(h.nonzeros());
  return h;
}

}  // namespace pelmora::solve
