#include "solve/semi_columns.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pelmora_c.h"
#include "reformulate/implied_bounds.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_units.h"
#include "solve/proofs.h"
#include "solve/semi_reach.h"

namespace pelmora::solve {
namespace {

// The largest upper bound of a semi-continuous column that HiGHS takes.
constexpr double kHighsSemiUpper = 1e5;
// The library's own bound is the column's reach where the rows give one
// (solve/semi_reach.h); else it starts at kLeastOwnBound at least, and this
// many times beyond the range's near end.
constexpr double kOwnBoundMargin = 1e3;
constexpr double kLeastOwnBound = 1e6;

enum class Form { Native, Plain, Switched };

Form form_of(double lo, double up) {
  if (lo > up || (lo <= 0.0 && up >= 0.0)) return Form::Plain;  // 0 alone, or a range holding 0
  return lo > 0.0 && up <= kHighsSemiUpper ? Form::Native : Form::Switched;
}

// Whether x_j is 0 or a value within a range [lo, up] that lies to one side
// of 0 and has no end of its own away from 0 (one beyond kLargestSwitchBound
// counts as none).
bool open_range(double lo, double up) {
  if (form_of(lo, up) != Form::Switched) return false;
  return std::fabs(lo > 0.0 ? up : lo) > kLargestSwitchBound;
}

// The rows' implied bounds and the open columns' reach (solve/semi_reach.h),
// worked out once and only when a switch needs them.
class FarBounds {
 public:
  explicit FarBounds(const ModelData& d) : d_(d) {}

  struct End {
    double value;
    bool own;      // the library's own bound
    bool reached;  // beyond the column's reach
  };

  // The end of x's range away from 0 (sign 1: its upper bound, -1: its
  // lower one).
  End far_end(int j, double own, double near, int sign) {
    if (std::fabs(own) <= kLargestSwitchBound) return {own, false, false};
    if (!implied_) work_out();
    double implied = sign > 0 ? implied_->upper(j) : implied_->lower(j);
    if (std::fabs(implied) <= kLargestSwitchBound) return {implied, false, false};
    // At the reach of every optimum where the rows tell, and never raised;
    // else small, and raised while the solve needs more
    // (solve/semi_bounds.h). No larger than that: the switch holds x at 0
    // only to HiGHS's integrality tolerance times this bound, and a bound as
    // large as a row side of 1e11 let an "off" switch leave x where the
    // objective wanted it.
    double bound = std::isfinite(reach_[j]) ? reach_[j]
                                            : std::max(kLeastOwnBound, kOwnBoundMargin * std::fabs(near));
    double largest = d_.vars.type[j] == 'N' ? kLargestIntegerBound : kLargestSwitchBound;
    return {sign * std::min(bound, largest), true, std::isfinite(reach_[j]) && reach_[j] <= largest};
  }

 private:
  void work_out() {
    implied_.emplace(d_);
    implied_->propagate(d_);
    const Columns& v = d_.vars;
    std::vector<char> open(v.size(), 0);
    for (int j = 0; j < v.size(); ++j) {
      if (v.type[j] != 'S' && v.type[j] != 'N') continue;
      double lo = highs_value(v.lb[j]), up = highs_value(v.ub[j]);
      open[j] = open_range(lo, up) && std::fabs(lo > 0.0 ? implied_->upper(j) : implied_->lower(j)) > kLargestSwitchBound;
    }
    reach_ = open_column_reach(d_, *implied_, open);
  }

  const ModelData& d_;
  std::optional<reformulate::ImpliedBounds> implied_;
  std::vector<double> reach_;
};

}  // namespace

void state_semi_columns(CompiledModel& c, const ModelData& d) {
  const Columns& v = d.vars;
  FarBounds far(d);
  for (int j = 0; j < v.size(); ++j) {
    if (v.type[j] != 'S' && v.type[j] != 'N') continue;
    double lo = highs_value(v.lb[j]), up = highs_value(v.ub[j]);
    Form form = form_of(lo, up);
    if (form == Form::Native) continue;
    c.integrality[j] = v.type[j] == 'S' ? kHighsVarTypeContinuous : kHighsVarTypeInteger;
    if (form == Form::Plain) {
      c.col_lower[j] = lo > up ? 0.0 : lo;
      c.col_upper[j] = lo > up ? 0.0 : up;
      continue;
    }
    c.col_lower[j] = std::min(lo, 0.0);
    c.col_upper[j] = std::max(up, 0.0);
    int sign = lo > 0.0 ? 1 : -1;  // the range lies above 0, or below it
    double near = sign > 0 ? lo : up;
    FarBounds::End end = far.far_end(j, sign > 0 ? up : lo, near, sign);
    int z = c.add_column(0.0, 0.0, 1.0);
    c.integrality[z] = kHighsVarTypeInteger;
    // x - end z <= 0 and x - near z >= 0 above 0; the other way round below it.
    int far_row = c.add_row({j, z}, {1.0, -end.value}, sign > 0 ? -INFINITY : 0.0, sign > 0 ? 0.0 : INFINITY);
    c.add_row({j, z}, {1.0, -near}, sign > 0 ? 0.0 : -INFINITY, sign > 0 ? INFINITY : 0.0);
    c.switches.push_back({j, z, far_row, near, end.own, end.reached});
  }
}

double largest_own_bound(const CompiledModel& c, const SemiSwitch& w) {
  return c.integrality[w.column] == kHighsVarTypeInteger ? kLargestIntegerBound : kLargestSwitchBound;
}

void complete_switches(const CompiledModel& c, std::vector<double>& start) {
  for (const SemiSwitch& w : c.switches) {
    double x = start[w.column];
    if (x >= PMR_UNDEFINED) continue;
    // The nearer of x = 0 and the range.
    bool on = (x > 0.0) == (w.near > 0.0) && std::fabs(x) > 0.5 * std::fabs(w.near);
    start[w.binary] = on ? 1.0 : 0.0;
  }
}

std::vector<int> leaning_switches(const CompiledModel& c, const ModelData& d, const double* x,
                                  double feasibility_tol, const HighsUnits& units) {
  std::vector<int> binaries;
  for (const SemiSwitch& w : c.switches) {
    // HiGHS held the column to its tolerance in its own unit.
    double tolerance = feasibility_tol * std::max(1.0, units.column(w.column));
    if (bound_violation(d.vars, w.column, x[w.column]) > tolerance) binaries.push_back(w.binary);
  }
  return binaries;
}

namespace {

bool own_bound_row(const SemiSwitch& w, const LinearForm& f) { return w.open && w.far_row < f.num_row(); }

}  // namespace

void drop_own_bounds(const CompiledModel& c, LinearForm& f) {
  for (const SemiSwitch& w : c.switches) {
    if (!own_bound_row(w, f)) continue;
    f.row_lower[w.far_row] = -INFINITY;
    f.row_upper[w.far_row] = INFINITY;
  }
}

bool holds_own_bounds(const CompiledModel& c, const LinearForm& f) {
  return std::any_of(c.switches.begin(), c.switches.end(), [&](const SemiSwitch& w) { return own_bound_row(w, f); });
}

}  // namespace pelmora::solve
