// How much worse than the best solution a solution of the pool may be:
// PoolGap relative to the best's magnitude and PoolGapAbs absolute, the
// tighter of the two, as an objective value past which solutions are dropped;
// and, with several objectives, the cutoff of the first level.
#pragma once

#include <algorithm>
#include <cmath>

#include "params/param_table.h"
#include "solve/highs_options.h"
#include "solve/objectives.h"

namespace pelmora::solve {

class PoolLimit {
 public:
  PoolLimit(const ParamValues& p, double best, int sense) : sense_(sense) {
    double gap = p.get_dbl(P_PoolGap), gap_abs = p.get_dbl(P_PoolGapAbs);  // 1e100: none
    double allowed = std::min(gap_abs < 1e100 ? gap_abs : INFINITY, gap < 1e100 ? gap * std::fabs(best) : INFINITY);
    value_ = best + sense * allowed;
    // Objective values that tie in exact arithmetic may differ in their last digits.
    tolerance_ = 1e-9 * std::max(1.0, std::fabs(best));
  }

  // A further limit on the objective in the model's sense (a cutoff).
  void tighten(double limit) {
    if (limit > -1e100 && limit < 1e100 && sense_ * (limit - value_) < 0) value_ = limit;
  }
  bool active() const { return std::isfinite(value_); }
  // The worst objective value kept; +-inf (in the model's sense) when none.
  double value() const { return value_; }
  bool keeps(double objective) const { return sense_ * (objective - value_) <= tolerance_; }
  // How far apart two objective values may lie and still be one value to the pool.
  double tolerance() const { return tolerance_; }

 private:
  int sense_;
  double value_, tolerance_;
};

// With several objectives Cutoff concerns the first level: whether its
// objective at x, the weighted sum of the objectives of the highest priority,
// is no worse than `cutoff`.
inline bool keeps_first_level_cutoff(const ModelData& d, const Level& first, const double* x, double cutoff) {
  if (!RunLimits::active(cutoff)) return true;
  return d.sense * (level_value(d, first, x) - cutoff) <= 1e-9 * std::max(1.0, std::fabs(cutoff));
}

}  // namespace pelmora::solve
