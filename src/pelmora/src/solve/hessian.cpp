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
  std::vector<std::pair<int, double>> column;
  for (int j = 0; j < n; ++j) {
    h.start.push_back(h.nonzeros());
    // Terms merged in the store come in increasing rows (a matrix's order):
    // such a column is taken as it is.
    bool increasing = true;
    for (int p = count[j] + 1; p < count[j + 1] && increasing; ++p) increasing = rows[p] > rows[p - 1];
    if (increasing) {
      for (int p = count[j]; p < count[j + 1]; ++p) {
        if (vals[p] == 0.0) continue;
        h.index.push_back(rows[p]);
        h.value.push_back(vals[p]);
      }
      continue;
    }
    column.clear();
    for (int p = count[j]; p < count[j + 1]; ++p) column.emplace_back(rows[p], vals[p]);
    std::sort(column.begin(), column.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t p = 0; p < column.size();) {
      int i = column[p].first;
      double sum = 0.0;
      for (; p < column.size() && column[p].first == i; ++p) sum += column[p].second;
      if (sum == 0.0) continue;
      h.index.push_back(i);
      h.value.push_back(sum);
    }
  }
  h.start.push_back(h.nonzeros());
  return h;
}

}  // namespace pelmora::solve
