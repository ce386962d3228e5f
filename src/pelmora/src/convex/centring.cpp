#include "convex/centring.h"

#include <algorithm>
#include <cmath>

#include "solve/highs_c.h"

namespace pelmora::convex {
namespace {

constexpr double kRoundingShare = 1e-12;

// The range of square k's linear form over the columns' bounds (a column
// that may be switched off may also be 0).
std::pair<double, double> form_range(const solve::SquareTerms& sq, int k, const solve::CompiledModel& c) {
  double lo = 0.0, hi = 0.0;
  for (size_t p = sq.entries.begin(k); p < sq.entries.end(k); ++p) {
    int j = sq.col[p];
    double a = c.col_lower[j], b = c.col_upper[j];
    int type = c.is_mip() ? c.integrality[j] : kHighsVarTypeContinuous;
    if (type == kHighsVarTypeSemiContinuous || type == kHighsVarTypeSemiInteger) {
      a = std::min(a, 0.0);
      b = std::max(b, 0.0);
    }
    double f = sq.coef[p], low = f >= 0.0 ? f * a : f * b, high = f >= 0.0 ? f * b : f * a;
    lo += std::isnan(low) ? -INFINITY : low;
    hi += std::isnan(high) ? INFINITY : high;
  }
  return {lo, hi};
}

}  // namespace

void centre_objective(ConvexParts& parts, solve::CompiledModel& c) {
  if (!parts.takes_objective()) return;
  ConvexRow& row = parts.rows[parts.objective_row];
  const solve::SquareTerms& sq = row.squares;
  if (sq.size() == 0) return;
  // The costs in the sense of the epigraph (minimised), decomposed along the
  // squares: the factorisation is triangular in its pivots (each square's
  // first column appears in no later square), so one pass finds them.
  std::vector<double> rest(c.num_col, 0.0);
  for (int k = 0; k < sq.size(); ++k)
    for (size_t p = sq.entries.begin(k); p < sq.entries.end(k); ++p) rest[sq.col[p]] = c.sense * c.cost[sq.col[p]];
  row.shift.assign(sq.size(), 0.0);
  double constant = 0.0;
  for (int k = 0; k < sq.size(); ++k) {
    size_t b = sq.entries.begin(k), e = sq.entries.end(k);
    double w = sq.weight[k], along = rest[sq.col[b]];
    // weight (u - d)^2 = weight u^2 - 2 weight d u + weight d^2 takes up the
    // cost `along` of u at d = -along / (2 weight).
    auto [lo, hi] = form_range(sq, k, c);
    double d = std::min(std::max(-along / (2.0 * w), lo), hi);  // crossed bounds need no care here
    if (!std::isfinite(d)) d = 0.0;
    row.shift[k] = d;
    for (size_t p = b; p < e; ++p) rest[sq.col[p]] += 2.0 * w * d * sq.coef[p];
    constant += w * d * d;
  }
  // The row's value P(x) + lin'x - rhs is the squares' exact sum (P's terms
  // that the factorisation leaves out included); HiGHS keeps what remains.
  std::vector<char> seen(c.num_col, 0);
  for (int k = 0; k < sq.size(); ++k)
    for (size_t p = sq.entries.begin(k); p < sq.entries.end(k); ++p) {
      int j = sq.col[p];
      if (seen[j]) continue;
      seen[j] = 1;
      // What stays of a cost is rounding where it is that small a share of it.
      if (std::fabs(rest[j]) <= kRoundingShare * std::fabs(c.cost[j])) rest[j] = 0.0;
      double moved = c.sense * c.cost[j] - rest[j];
      if (moved != 0.0) {
        row.lin_col.push_back(j);
        row.lin_val.push_back(moved);
      }
      c.cost[j] = c.sense * rest[j];
    }
  row.rhs = -constant;
  c.offset -= c.sense * constant;
}

}  // namespace pelmora::convex
