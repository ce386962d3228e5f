#include "solve/objective_unit.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_c.h"
#include "solve/highs_edits.h"

namespace pelmora::solve {
namespace {

// The unit moves when the objective's size leaves this factor of it: HiGHS's
// tolerances then stay within this factor of the objective's share they
// have at its size.
constexpr double kDrift = 10.0;
// HiGHS's costs stay below this: the unit rises with the largest of them.
constexpr double kLargestCost = 1e8;
// ... and the largest of them above this: an objective of 2e6 from costs of
// about 1 on columns of 1e6 in a unit of its size left every cost below
// HiGHS's dual tolerance, and its simplex stopped at once, at 0.
constexpr double kSmallestLargestCost = 1e-2;
// A row keeps its coefficients (other than the pieces' and the epigraph's)
// within these and its sides below the largest: the unit rises to carry the
// cuts made so far, and a cut that cannot stay within them is dropped (HiGHS
// drops coefficients under 1e-9, and the cut would no longer hold).
constexpr double kLargestSlope = 1e8;
constexpr double kSmallestCoefficient = 1e-8;
constexpr double kLargestSide = 1e12;
// Cuts that would need a unit more than this many times the objective's
// size (made far out, by a relaxation's first answers) are dropped rather
// than carried.
constexpr double kFarOut = 1e6;

}  // namespace

ObjectiveUnit::ObjectiveUnit(convex::Approximation& approximation, const std::vector<double>& cost, double smallest)
    : approx_(approximation), row_(approximation.parts().objective_row), smallest_(smallest) {
  if (row_ < 0) {
    for (double c : cost) largest_cost_ = std::max(largest_cost_, std::fabs(c));
    return;
  }
  const convex::Lifting& lifting = approx_.lifting();
  const convex::LiftedRow& lr = lifting.rows[row_];
  for (int k = lr.first_square; k < lr.end_square; ++k) columns_.push_back(lifting.squares[k].t);
  columns_.push_back(lr.epigraph);
  marked_.assign(cost.size(), 0);
  for (int j : columns_) marked_[j] = 1;
  for (size_t j = 0; j < cost.size(); ++j)
    if (!marked_[j]) largest_cost_ = std::max(largest_cost_, std::fabs(cost[j]));
  rows_.push_back({lr.aggregate_row, 0.0, INFINITY});
}

void ObjectiveUnit::scale_linear_objective(std::vector<double>& cost, double& offset) {
  if (row_ >= 0) return;
  double smallest = INFINITY;
  for (double c : cost)
    if (c != 0.0) smallest = std::min(smallest, std::fabs(c));
  // Costs all below 1 (all above) come to 1 at the largest (the smallest);
  // costs on both sides of it stay as they are, lest the small ones fall
  // below HiGHS's tolerance.
  double size = largest_cost_ < 1.0 ? largest_cost_ : smallest > 1.0 ? smallest : 1.0;
  if (!(size > 0.0) || !std::isfinite(size)) return;
  linear_unit_ = std::exp2(std::round(std::log2(size)));
  for (double& c : cost) c /= linear_unit_;
  offset /= linear_unit_;
}

void ObjectiveUnit::added_rows(const std::vector<callback::UserRow>& rows, int first) {
  if (row_ < 0) return;
  double unit = approx_.unit(row_);
  for (size_t k = 0; k < rows.size(); ++k) {
    const callback::UserRow& r = rows[k];
    if (std::none_of(r.index.begin(), r.index.end(), [&](int j) { return marked_[j]; })) continue;
    HeldRow held{first + static_cast<int>(k), 0.0, INFINITY};
    for (size_t p = 0; p < r.index.size(); ++p) {
      if (marked_[r.index[p]]) continue;
      double a = std::fabs(r.value[p]) * unit;
      held.need = std::max(held.need, a / kLargestSlope);
      held.most = std::min(held.most, a / kSmallestCoefficient);
    }
    for (double side : {r.lower, r.upper})
      if (std::isfinite(side)) held.need = std::max(held.need, std::fabs(side) * unit / kLargestSide);
    rows_.push_back(held);
  }
}

double ObjectiveUnit::follow(HighsInstance& highs, std::vector<double>& v, double size) {
  if (row_ < 0) return 1.0;
  double unit = approx_.unit(row_);
  // The objective's size where HiGHS works now, at least what keeps the
  // pieces' slopes and the costs within what HiGHS takes.
  double room = largest_cost_ > 0.0 ? largest_cost_ / kSmallestLargestCost : INFINITY;
  double target = std::max({std::min(std::fabs(size), room), approx_.largest_slope(row_, v.data()) / kLargestSlope,
                            largest_cost_ / kLargestCost, smallest_});
  if (!std::isfinite(target)) return 1.0;
  double carried = target;
  for (const HeldRow& r : rows_)
    if (r.need <= kFarOut * target) carried = std::max(carried, r.need);
  target = carried;
  if (target <= unit * kDrift && target >= unit / kDrift) return 1.0;
  // The columns in the new unit are the old ones times unit / target: each
  // row that holds them is divided by the factor, which leaves their
  // coefficients 1 and -1 and scales the rest (the pieces keep their form);
  // the other costs and the offset are divided by it, so that the
  // epigraph's cost stays 1. The model goes back to HiGHS whole:
  // its MIP search and its simplex answered wrongly after such edits in place.
  double factor = target / unit;
  HighsModelCopy m = read_model(highs);
  std::vector<char> emptied(m.num_row, 0);
  std::vector<HeldRow> kept;
  for (const HeldRow& r : rows_) {
    if (r.need > target || r.most < target) {  // dropped: the row stays, free and empty, so that no row moves
      m.row_lower[r.row] = -INFINITY;
      m.row_upper[r.row] = INFINITY;
      emptied[r.row] = 1;
      continue;
    }
    kept.push_back(r);
    for (int p = m.start[r.row]; p < m.start[r.row + 1]; ++p)
      if (!marked_[m.index[p]]) m.value[p] /= factor;
    m.row_lower[r.row] /= factor;
    m.row_upper[r.row] /= factor;
  }
  rows_ = std::move(kept);
  int w = 0;
  for (int i = 0, p = 0; i < m.num_row; ++i) {
    int end = m.start[i + 1];
    m.start[i] = w;
    for (; p < end; ++p)
      if (!emptied[i]) {
        m.index[w] = m.index[p];
        m.value[w++] = m.value[p];
      }
  }
  m.start[m.num_row] = w;
  for (int j = 0; j < m.num_col; ++j)
    if (j >= static_cast<int>(marked_.size()) || !marked_[j]) m.cost[j] /= factor;
  m.offset /= factor;
  pass_model_copy(highs, m);
  approx_.set_unit(row_, target);
  convert(v, factor);
  return factor;
}

void ObjectiveUnit::convert(std::vector<double>& point, double factor) const {
  if (factor == 1.0 || point.empty()) return;
  for (int j : columns_) point[j] /= factor;
}

}  // namespace pelmora::solve
