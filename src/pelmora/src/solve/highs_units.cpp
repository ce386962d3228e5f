/*
 * Converts points, rows and whole linear forms between a model's own units and the scaled ones
 * HiGHS holds, with one factor per column and one per row. A coefficient in HiGHS is the model's
 * times its column's and its row's factor, so row bounds are multiplied by the row factor, while
 * column values and bounds are divided by the column factor and costs multiplied by it. Factors
 * are found by position, so rows and columns must be noted here in the order HiGHS holds them.
 */
#include "solve/highs_units.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "model/store.h"
#include "pelmora_c.h"
#include "solve/evaluate.h"
#include "solve/proofs.h"

namespace pelmora::solve {
namespace {

// Values of 1e100 and beyond stand for infinity and must stay unscaled: 1e100 times 2^-10 would
// come out near 1e97 and pass for a real bound.
bool finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e100; }

}  // namespace

double row_unit(double largest, double smallest) {
  if (!(largest > 0.0) || !std::isfinite(largest)) return 1.0;
  double unit = std::exp2(-std::floor(std::log2(largest)));
  // Keeping small coefficients wins over the [1, 2) range: with largest 3e5 and smallest 0.01 the
  // first unit is 2^-18, which leaves 0.01 at about 3.8e-8, so the unit becomes 2^-16, giving
  // about 1.5e-7 and 4.6.
  if (smallest * unit < kSmallestUnitCoefficient)
    unit = std::exp2(std::ceil(std::log2(kSmallestUnitCoefficient / smallest)));
  return unit;
}

void HighsUnits::to_highs(std::vector<double>& x) const {
  for (size_t j = 0; j < x.size() && j < col.size(); ++j)
    if (std::fabs(x[j]) < PMR_UNDEFINED) x[j] /= col[j];
}

void HighsUnits::to_model(double* x, size_t n) const {
  for (size_t j = 0; j < n && j < col.size(); ++j) x[j] *= col[j];
}

void HighsUnits::add_row(callback::UserRow& r) {
  if (!active()) return;
  double largest = 0.0, smallest = INFINITY;
  bool scaled = false;
  for (size_t k = 0; k < r.index.size(); ++k) {
    double unit = column(r.index[k]);
    r.value[k] *= unit;
    scaled = scaled || unit != 1.0;
    // A zero counted here would make smallest 0 and the row unit infinite.
    if (r.value[k] == 0.0) continue;
    largest = std::max(largest, std::fabs(r.value[k]));
    smallest = std::min(smallest, std::fabs(r.value[k]));
  }
  double unit = scaled ? row_unit(largest, smallest) : 1.0;
  for (double& v : r.value) v *= unit;
  if (finite(r.lower)) r.lower *= unit;
  if (finite(r.upper)) r.upper *= unit;
  // Noted even when it is 1, so that the units of later rows stay at their rows' positions.
  row.push_back(unit);
}

void HighsUnits::add_columns(int count) {
  if (active()) col.insert(col.end(), count, 1.0);
}

void HighsUnits::to_model(LinearForm& f) const {
  if (!active()) return;
  f.col_unit.assign(f.num_col(), 1.0);
  f.row_unit.assign(f.num_row(), 1.0);
  for (int j = 0; j < f.num_col(); ++j) {
    double unit = column(j);
    f.col_unit[j] = unit;
    f.cost[j] /= unit;
    if (finite(f.col_lower[j])) f.col_lower[j] *= unit;
    if (finite(f.col_upper[j])) f.col_upper[j] *= unit;
  }
  for (int i = 0; i < f.num_row(); ++i) {
    double unit = of_row(i);
    f.row_unit[i] = 1.0 / unit;
    // With a column unit of 2^20 and a row unit of 2^-18, a 4 in HiGHS is a 1 in the model.
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) f.value[e] /= column(f.index[e]) * unit;
    if (finite(f.row_lower[i])) f.row_lower[i] /= unit;
    if (finite(f.row_upper[i])) f.row_upper[i] /= unit;
  }
}

void HighsUnits::to_highs(LinearForm& f) const {
  if (!active()) return;
  f.col_unit.clear();
  f.row_unit.clear();
  for (int j = 0; j < f.num_col(); ++j) {
    double unit = column(j);
    f.cost[j] *= unit;
    if (finite(f.col_lower[j])) f.col_lower[j] /= unit;
    if (finite(f.col_upper[j])) f.col_upper[j] /= unit;
  }
  for (int i = 0; i < f.num_row(); ++i) {
    double unit = of_row(i);
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e) f.value[e] *= column(f.index[e]) * unit;
    if (finite(f.row_lower[i])) f.row_lower[i] *= unit;
    if (finite(f.row_upper[i])) f.row_upper[i] *= unit;
  }
}

std::string HighsUnits::described() const {
  int scaled = 0, least = 0, most = 0;
  for (double unit : col) {
    if (unit == 1.0) continue;
    int power = std::ilogb(unit);
    least = scaled ? std::min(least, power) : power;
    most = scaled ? std::max(most, power) : power;
    ++scaled;
  }
  return cat("The MIP goes to HiGHS with ", scaled, scaled == 1 ? " column" : " columns", " in units of 2^", least,
             least == most ? std::string() : cat(" to 2^", most), " and their rows scaled alike",
             " (HiGHS's log shows its values so scaled)\n");
}

double HighsUnits::rounding_at(const ModelData& d, const double* x) const {
  double largest = 0.0;
  for (int j = 0; j < d.vars.size(); ++j) largest = std::max(largest, 2.0 * std::fabs(x[j]) / column(j));
  const Rows& r = d.rows;
  for (int i = 0; i < r.size(); ++i) {
    double size = 0.0;
    // Absolute terms are summed because cancellation hides rounding: 1e11 - 1e11 is 0, yet the sum
    // passed through 1e11.
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) size += std::fabs(r.val[e] * x[r.col[e]]);
    largest = std::max(largest, size * of_row(i));
  }
  largest = std::max(largest, objective_terms(d, x) * objective_row);
  for (const std::vector<double>& c : d.objn_coef) {
    double size = 0.0;
    for (size_t j = 0; j < c.size() && j < static_cast<size_t>(d.vars.size()); ++j) size += std::fabs(c[j] * x[j]);
    largest = std::max(largest, size * objective_row);
  }
  return rounding_of(largest);
}

}  // namespace pelmora::solve
