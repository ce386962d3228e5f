#include "solve/objective_unit.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_c.h"

namespace pelmora::solve {
namespace {

// The unit moves when the objective's size leaves this factor of it.
constexpr double kDrift = 100.0;
// Cut coefficients stay below this: the unit never falls so far that a
// tangent's slope would pass it.
constexpr double kLargestSlope = 1e8;
// Nor does a rescaled row keep a coefficient below this (HiGHS drops those
// under 1e-9 and the cut would no longer hold).
constexpr double kSmallestCoefficient = 1e-8;

}  // namespace

ObjectiveUnit::ObjectiveUnit(convex::Approximation& approximation, int columns, int sense)
    : approx_(approximation), row_(approximation.parts().objective_row), sense_(sense) {
  if (row_ < 0) return;
  const convex::Lifting& lifting = approx_.lifting();
  const convex::LiftedRow& lr = lifting.rows[row_];
  for (int k = lr.first_square; k < lr.end_square; ++k) columns_.push_back(lifting.squares[k].t);
  columns_.push_back(lr.epigraph);
  marked_.assign(columns, 0);
  for (int j : columns_) marked_[j] = 1;
  rows_.push_back({lr.aggregate_row, 0.0});
}

void ObjectiveUnit::added_rows(const std::vector<callback::UserRow>& rows, int first) {
  if (row_ < 0) return;
  double unit = approx_.unit(row_);
  for (size_t k = 0; k < rows.size(); ++k) {
    const callback::UserRow& r = rows[k];
    if (std::none_of(r.index.begin(), r.index.end(), [&](int j) { return marked_[j]; })) continue;
    double slope = 0.0;
    for (size_t p = 0; p < r.index.size(); ++p)
      if (!marked_[r.index[p]]) slope = std::max(slope, std::fabs(r.value[p]) * unit);
    rows_.push_back({first + static_cast<int>(k), slope});
  }
}

double ObjectiveUnit::follow(HighsInstance& highs, std::vector<double>& v, double size) {
  if (row_ < 0) return 1.0;
  double unit = approx_.unit(row_);
  double target = std::max(std::fabs(size), approx_.largest_slope(row_, v.data()) / kLargestSlope);
  if (!std::isfinite(target) || target <= 0.0 || (target <= unit * kDrift && target >= unit / kDrift)) return 1.0;
  // The columns in the new unit are the old ones times unit / target: each
  // row that holds them is divided by the factor, which leaves their
  // coefficients 1 and -1 and scales the rest (the pieces keep their form),
  // and the epigraph's cost grows by it. Edited coefficient by coefficient,
  // and the solver's data kept: HiGHS's MIP search answered wrongly after a
  // column or row scaled in place, and after the solver's data was cleared
  // here.
  double factor = target / unit;
  void* h = highs.get();
  std::vector<int> kept_rows, dropped;
  std::vector<HeldRow> kept;
  for (const HeldRow& r : rows_) {
    if (r.slope > kLargestSlope * target) dropped.push_back(r.row);
    else {
      kept.push_back(r);
      kept_rows.push_back(r.row);
    }
  }
  rows_ = std::move(kept);
  // Row by row, each into buffers as long as a row can be.
  int columns = Highs_getNumCol(h), got = 0, nonzeros = 0, start = 0;
  std::vector<int> index(columns + 1);
  std::vector<double> value(columns + 1);
  std::vector<HeldRow> held;
  for (size_t k = 0; k < kept_rows.size(); ++k) {
    int row = kept_rows[k];
    double lower = 0.0, upper = 0.0;
    highs.check(Highs_getRowsBySet(h, 1, &row, &got, &lower, &upper, &nonzeros, &start, index.data(), value.data()),
                "Highs_getRowsBySet");
    bool fine = true;
    for (int p = 0; p < nonzeros; ++p)
      if (!marked_[index[p]] && std::fabs(value[p] / factor) < kSmallestCoefficient) fine = false;
    if (!fine) {
      dropped.push_back(row);
      continue;
    }
    held.push_back(rows_[k]);
    for (int p = 0; p < nonzeros; ++p)
      if (!marked_[index[p]])
        highs.check(Highs_changeCoeff(h, row, index[p], value[p] / factor), "Highs_changeCoeff");
    lower /= factor;
    upper /= factor;
    highs.check(Highs_changeRowsBoundsBySet(h, 1, &row, &lower, &upper), "Highs_changeRowsBoundsBySet");
  }
  rows_ = std::move(held);
  if (!dropped.empty()) {
    std::vector<double> free_lower(dropped.size(), -INFINITY), free_upper(dropped.size(), INFINITY);
    highs.check(Highs_changeRowsBoundsBySet(h, static_cast<int>(dropped.size()), dropped.data(), free_lower.data(),
                                            free_upper.data()),
                "Highs_changeRowsBoundsBySet");
  }
  highs.check(Highs_changeColCost(h, columns_.back(), sense_ * target), "Highs_changeColCost");
  approx_.set_unit(row_, target);
  convert(v, factor);
  return factor;
}

void ObjectiveUnit::convert(std::vector<double>& point, double factor) const {
  if (factor == 1.0 || point.empty()) return;
  for (int j : columns_) point[j] /= factor;
}

}  // namespace pelmora::solve
