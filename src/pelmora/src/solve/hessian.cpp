#include "solve/hessian.h"

#include <algorithm>

namespace pelmora::solve {

HessianLower lower_hessian(int n, const std::vector<int>& row, const std::vector<int>& col,
                           const std::vector<double>& val) {
  // Bucket the terms by column (the smaller index), then merge each column.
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
    vals[p] = i == j ? 2.0 * val[k] : val[k];
  }
  HessianLower h;
  h.start.reserve(n + 1);
  h.index.reserve(val.size());
  h.value.reserve(val.size());
  // A column's terms summed by row (`seen` names the column that last met a
  // row), its rows then in order: sorted where they are few, else found by
  // a pass over the rows below the diagonal (a dense column's, in time linear in them).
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

}  // namespace pelmora::solve
