#include "solve/qp_scaling.h"

#include <algorithm>
#include <cmath>

#include "solve/log2_sum.h"

namespace pelmora::solve {
namespace {

// The sizes of the Hessian's entries that HiGHS keeps with a margin:
// it drops those at or below 1e-9 and refuses those at or above 1e15.
constexpr double kSmallestKept = 0x1p-29;  // 1.9e-9
constexpr double kLargestKept = 0x1p49;    // 5.6e14
// Costs at or beyond 1e20 are infinite to HiGHS.
constexpr double kLargestCost = 0x1p63;  // 9.2e18

// Bounds beyond 1e20 in size are infinite to HiGHS.
constexpr double kLargestBound = 0x1p63;

// piqp_objective_factor's least power of 2 other than 0: a factor of 2
// moved PIQP's iterations by one either way (CVXQP1_S to CVXQP3_L,
// QPCBOEI1, QRECIPE), one of 2^8 and more cut them (BOYD1, DUALC1 to DUALC8).
constexpr double kLeastPiqpPower = 4;

double power_within(double wanted, double low, double high) {
  if (low > high) return 0.0;  // no power keeps all: the scale stays 1
  return std::min(std::max(wanted, low), high);
}

// Column scales as choose_qp_scaling says; empty where every one is 1.
std::vector<double> column_scales(const LinearForm& f) {
  int n = f.num_col();
  std::vector<double> diagonal(n, 0.0), entry_logs(n, 0.0), smallest(n, INFINITY), largest(n, 0.0), scale;
  std::vector<int> entries(n, 0);
  for (int j = 0; j + 1 < static_cast<int>(f.hessian_start.size()); ++j)
    for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e)
      if (f.hessian_index[e] == j) diagonal[j] += std::fabs(f.hessian_value[e]);
  for (size_t e = 0; e < f.index.size(); ++e) {
    double v = std::fabs(f.value[e]);
    if (v == 0.0 || !std::isfinite(v)) continue;
    int j = f.index[e];
    entry_logs[j] += std::log2(v);
    ++entries[j];
    smallest[j] = std::min(smallest[j], v);
    largest[j] = std::max(largest[j], v);
  }
  double logs = 0.0;
  int count = 0;
  for (double d : diagonal)
    if (d > 0.0 && std::isfinite(d)) logs += std::log2(d), ++count;
  double mean = count > 0 ? logs / count : 0.0;
  scale.assign(n, 1.0);
  bool any = false;
  for (int j = 0; j < n; ++j) {
    double wanted = 0.0;
    if (diagonal[j] > 0.0 && std::isfinite(diagonal[j])) wanted = std::round(0.5 * (mean - std::log2(diagonal[j])));
    else if (entries[j] > 0) wanted = std::round(-entry_logs[j] / entries[j]);
    else continue;
    double low = -INFINITY, high = INFINITY;
    if (entries[j] > 0) {
      low = std::ceil(std::log2(kSmallestKept / smallest[j]));
      high = std::floor(std::log2(kLargestKept / largest[j]));
    }
    for (double bound : {f.col_lower[j], f.col_upper[j]})
      if (std::isfinite(bound) && bound != 0.0)
        low = std::max(low, std::ceil(std::log2(std::fabs(bound) / kLargestBound)));
    scale[j] = std::exp2(power_within(wanted, low, high));
    any = any || scale[j] != 1.0;
  }
  if (!any) scale.clear();
  return scale;
}

}  // namespace

QpScaling choose_qp_scaling(const LinearForm& f) {
  QpScaling k;
  k.column = column_scales(f);
  // The size of each Hessian entry (0 and non-finite ones left out) after
  // the column scales, as scale_columns makes it, in the order of the entries.
  const std::vector<double>& column = k.column;
  auto each_size = [&](auto&& take) {
    for (int j = 0; j + 1 < static_cast<int>(f.hessian_start.size()); ++j)
      for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e) {
        double v = f.hessian_value[e];
        if (!column.empty()) v *= column[j] * column[f.hessian_index[e]];
        double size = std::fabs(v);
        if (size != 0.0 && std::isfinite(size)) take(size);
      }
  };
  double smallest = INFINITY, largest = 0.0, cost = 0.0;
  Log2Sum logs;
  each_size([&](double size) {
    logs.add(size);
    smallest = std::min(smallest, size);
    largest = std::max(largest, size);
  });
  if (logs.count() == 0) return k;
  double count = static_cast<double>(logs.count()), sum = logs.sum();
  if (!logs.rounds_alike()) {
    sum = 0.0;
    each_size([&](double size) { sum += std::log2(size); });
  }
  for (int j = 0; j < f.num_col(); ++j) {
    double c = column.empty() ? f.cost[j] : f.cost[j] * column[j];
    if (std::isfinite(c)) cost = std::max(cost, std::fabs(c));
  }
  // Powers of 2 within which the factor keeps every entry, the largest
  // first where none keeps all of them, and the costs finite.
  double wanted = -std::round(sum / count);
  double low = std::ceil(std::log2(kSmallestKept / smallest));
  double high = std::floor(std::log2(kLargestKept / largest));
  if (cost > 0.0) high = std::min(high, std::floor(std::log2(kLargestCost / cost)));
  k.objective = std::exp2(low > high ? high : power_within(wanted, low, high));
  return k;
}

double piqp_objective_factor(const LinearForm& scaled, const QpScaling& k) {
  if (k.objective >= 1.0) return 1.0;
  Log2Sum q, rows;
  double largest = 0.0, cost = 0.0;
  for (double v : scaled.hessian_value) {
    double size = std::fabs(v);
    if (size == 0.0 || !std::isfinite(size)) continue;
    q.add(size);
    largest = std::max(largest, size);
  }
  for (double v : scaled.value) {
    double size = std::fabs(v);
    if (size != 0.0 && std::isfinite(size)) rows.add(size);
  }
  if (q.count() == 0 || rows.count() == 0) return 1.0;
  for (double c : scaled.cost)
    if (std::isfinite(c)) cost = std::max(cost, std::fabs(c));
  double wanted = std::round(rows.sum() / static_cast<double>(rows.count()) -
                             q.sum() / static_cast<double>(q.count()));
  // As choose_qp_scaling keeps them: every entry of Q within range, the costs finite.
  double high = std::floor(std::log2(kLargestKept / largest));
  if (cost > 0.0) high = std::min(high, std::floor(std::log2(kLargestCost / cost)));
  double power = std::min(wanted, high);
  return power >= kLeastPiqpPower ? std::exp2(power) : 1.0;
}

void scale_columns(LinearForm& f, const std::vector<double>& scale) {
  bool quadratic = !f.hessian_start.empty();
  for (int j = 0; j < f.num_col(); ++j) {
    f.cost[j] *= scale[j];
    f.col_lower[j] /= scale[j];
    f.col_upper[j] /= scale[j];
    if (quadratic)
      for (int e = f.hessian_start[j]; e < f.hessian_start[j + 1]; ++e)
        f.hessian_value[e] *= scale[j] * scale[f.hessian_index[e]];
  }
  for (size_t e = 0; e < f.index.size(); ++e) f.value[e] *= scale[f.index[e]];
}

void scale_objective(LinearForm& f, double factor) {
  for (double& v : f.cost) v *= factor;
  for (double& v : f.hessian_value) v *= factor;
  f.offset *= factor;
}

LinearForm scaled_form(const LinearForm& f, const QpScaling& k) {
  LinearForm g = f;
  if (!k.column.empty()) scale_columns(g, k.column);
  if (k.objective != 1.0) scale_objective(g, k.objective);
  return g;
}

}  // namespace pelmora::solve
