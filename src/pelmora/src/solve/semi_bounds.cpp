#include "solve/semi_bounds.h"

#include <algorithm>
#include <cmath>

#include "model/attr_common.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/settle.h"

namespace pelmora::solve {
namespace {

constexpr double kRaise = 1e3;
// A value within this (relative) of its bound has reached it.
constexpr double kReached = 1e-6;

// The far end of a switch's range as HiGHS holds it: minus z's coefficient in the far row.
double far_end(const HighsInstance& highs, const SemiSwitch& w) {
  double lower = 0.0, upper = 0.0, value[2] = {};
  int rows = 0, nz = 0, start = 0, index[2] = {};
  highs.check(Highs_getRowsBySet(highs.get(), 1, &w.far_row, &rows, &lower, &upper, &nz, &start, index, value),
              "Highs_getRowsBySet");
  for (int k = 0; k < nz && k < 2; ++k)
    if (index[k] == w.binary) return -value[k];
  return 0.0;
}

}  // namespace

double largest_switch_end(const HighsInstance& highs, const CompiledModel& c) {
  double largest = 0.0;
  for (const SemiSwitch& w : c.switches) largest = std::max(largest, std::fabs(far_end(highs, w)));
  return largest;
}

double switch_gap_tolerance(const HighsInstance& highs, const CompiledModel& c) {
  double least = INFINITY;
  for (const SemiSwitch& w : c.switches) least = std::min(least, 0.5 * std::fabs(w.near / far_end(highs, w)));
  return least;
}

namespace {

std::string variable_name(const ModelData& d, int j) {
  const std::string& name = d.vars.name[j];
  return name.empty() ? generated_name(Kind::Var, j) : name;
}

}  // namespace

bool raise_reached_bounds(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                          const std::vector<int>& objectives) {
  if (s.stop_reason() != StopReason::None) return false;
  bool infeasible = status == kHighsModelStatusInfeasible || status == kHighsModelStatusUnboundedOrInfeasible;
  if (status != kHighsModelStatusOptimal && !infeasible) return false;
  struct Raise {
    const SemiSwitch* w;
    double end;
  };
  std::vector<Raise> below;  // the open ends that may still grow
  for (const SemiSwitch& w : c.switches) {
    if (!w.open || w.reached) continue;
    double end = far_end(s.highs, w);
    if (std::fabs(end) < largest_own_bound(c, w)) below.push_back({&w, end});
  }
  if (below.empty()) return false;
  std::vector<Raise> reached;
  std::vector<double> x;
  if (infeasible) {
    // Points may lie beyond the bounds alone: all of them grow, unless the
    // model without them is proved infeasible.
    if (infeasibility_proved(s, c, options, objectives)) return false;
    reached = below;
  } else {
    if (!feasible_solution(s.highs, c.num_col, x)) return false;
    for (const Raise& r : below)
      if (std::fabs(x[r.w->column]) >= std::fabs(r.end) * (1.0 - kReached)) reached.push_back(r);
    if (reached.empty()) return false;
    // An optimum from which the objective improves without end is no reason to raise.
    if (!s.outer && settle_optimum(s, c, status, options, objectives) != kHighsModelStatusOptimal) return false;
  }
  for (const Raise& r : reached) {
    double end = std::copysign(std::min(std::fabs(r.end) * kRaise, largest_own_bound(c, *r.w)), r.end);
    s.highs.check(Highs_changeCoeff(s.highs.get(), r.w->far_row, r.w->binary, -end), "Highs_changeCoeff");
    s.message(cat(infeasible ? "No point found within the bound " : "The optimum reaches the bound ", r.end,
                  " of variable '", variable_name(s.data, r.w->column), "': solving again with ", end, "\n"));
  }
  return true;
}

}  // namespace pelmora::solve
