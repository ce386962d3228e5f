#include "solve/semi_bounds.h"

#include <algorithm>
#include <cmath>

#include "model/attr_common.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/proofs.h"
#include "solve/run_aside.h"
#include "solve/settle.h"

namespace pelmora::solve {
namespace {

constexpr double kRaise = 1e3;
// A value within this (relative) of its bound has reached it.
constexpr double kReached = 1e-6;

// The far end of a switch's range as HiGHS holds it: minus z's coefficient in the far row.
double far_end(const HighsInstance& highs, const SemiSwitch& w) { return -coefficient(highs, w.far_row, w.binary); }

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

// The most open columns whose parts beyond their bounds an optimum is
// checked against; up to kEverySet of them, every set of them lies beyond
// its bounds in a part of its own, else each one alone.
constexpr size_t kMostBeyondChecks = 8;
constexpr size_t kEverySet = 3;
// The nodes of each such check's search.
constexpr double kBeyondNodes = 1000;

// After an optimum that reaches none of the bounds `below` (`better`), or
// an infeasible answer: the parts of the model beyond them, solved for a
// point better than the optimum (any point). In the part of a set of them,
// each one's switch at 1, its column beyond its bound (x >= end above 0,
// <= end below) and its far row dropped: a part of the user's model (the
// other switches keep theirs), so every point found is one of it. Returns
// the bounds to raise, each to twice the value found beyond it (at least
// twice the bound); `best` gets the best point found (all HiGHS's columns),
// `none` whether every part was answered infeasible (false where none was
// searched).
template <class Raise>
std::vector<Raise> beyond_checks(Session& s, const CompiledModel& c, const std::vector<Raise>& below,
                                 const std::function<RunLimits()>& options, const std::vector<int>& objectives,
                                 bool better, std::vector<double>& best, bool& none) {
  std::vector<Raise> found;
  double best_value = INFINITY;
  none = false;
  if (below.size() > kMostBeyondChecks || c.is_qp() || s.outer) return found;
  LinearForm held = model_form(s.highs);
  if (better) {
    // Better than the optimum by more than the gap allows: sense (cost'x + offset) <= sense optimum - allowance.
    const ParamValues& p = s.model.env().params;
    double optimum = Highs_getObjectiveValue(s.highs.get());
    double allowance = std::max(p.get_dbl(P_MIPGapAbs), p.get_dbl(P_MIPGap) * std::fabs(optimum));
    for (int j = 0; j < held.num_col(); ++j)
      if (held.cost[j] != 0.0) {
        held.index.push_back(j);
        held.value.push_back(held.cost[j]);
      }
    double limit = optimum - held.offset - held.sense * allowance;
    held.row_lower.push_back(held.sense > 0 ? -INFINITY : limit);
    held.row_upper.push_back(held.sense > 0 ? limit : INFINITY);
    held.row_start.push_back(held.index.size());
  }
  none = true;
  auto limited = [&] {
    RunLimits l = options();
    l.node_limit = std::min(l.node_limit, kBeyondNodes);
    return l;
  };
  std::vector<std::vector<size_t>> sets;
  if (below.size() <= kEverySet) {
    for (size_t mask = 1; mask < (size_t{1} << below.size()); ++mask) {
      sets.emplace_back();
      for (size_t k = 0; k < below.size(); ++k)
        if (mask & (size_t{1} << k)) sets.back().push_back(k);
    }
  } else {
    for (size_t k = 0; k < below.size(); ++k) sets.push_back({k});
  }
  std::vector<double> raise(below.size(), 0.0);
  for (const std::vector<size_t>& set : sets) {
    LinearForm part = held;
    for (size_t k : set) {
      const Raise& r = below[k];
      const SemiSwitch& w = *r.w;
      part.col_lower[w.binary] = part.col_upper[w.binary] = 1.0;
      if (r.end > 0.0) part.col_lower[w.column] = std::max(part.col_lower[w.column], r.end);
      else part.col_upper[w.column] = std::min(part.col_upper[w.column], r.end);
      part.row_lower[w.far_row] = -INFINITY;
      part.row_upper[w.far_row] = INFINITY;
    }
    run_aside(s, part, limited, objectives, true, [&](HighsInstance& h, int status) {
      none = none && status == kHighsModelStatusInfeasible;
      int primal = 0;
      if (status != kHighsModelStatusOptimal &&
          (Highs_getIntInfoValue(h.get(), "primal_solution_status", &primal) != kHighsStatusOk ||
           primal != kHighsSolutionStatusFeasible))
        return;
      std::vector<double> x(part.num_col() + 1);
      if (Highs_getSolution(h.get(), x.data(), nullptr, nullptr, nullptr) == kHighsStatusError) return;
      for (size_t k : set) raise[k] = std::max(raise[k], 2.0 * std::fabs(x[below[k].w->column]));
      double objective = held.sense * Highs_getObjectiveValue(h.get());
      if (objective < best_value) {
        best_value = objective;
        x.resize(part.num_col());
        best = std::move(x);
      }
    });
    if (s.stop_reason() != StopReason::None) {
      none = false;
      return {};
    }
  }
  for (size_t k = 0; k < below.size(); ++k)
    if (raise[k] > 0.0)
      found.push_back({below[k].w, std::copysign(std::max(raise[k], 2.0 * std::fabs(below[k].end)), below[k].end)});
  return found;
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
  // Raises the bounds that the parts beyond them found points past, and
  // starts the run again from the best of those points (which the raised
  // bounds keep: a big-M row of such a bound can hide it from HiGHS's search).
  auto raise_past = [&](const std::vector<Raise>& beyond, std::vector<double> start, const char* found) {
    for (const Raise& r : beyond) {
      double end = std::copysign(std::min(std::fabs(r.end), largest_own_bound(c, *r.w)), r.end);
      s.message(cat("A point beyond the bound ", far_end(s.highs, *r.w), " of variable '",
                    variable_name(s.data, r.w->column), "' ", found, ": solving again with ", end, "\n"));
      change_coefficient(s.highs, r.w->far_row, r.w->binary, -end);
    }
    if (!beyond.empty() && !start.empty()) {
      s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
      set_start(s.highs, std::move(start));
    }
    return !beyond.empty();
  };
  if (infeasible) {
    // Points may lie beyond the bounds alone, unless the model without them
    // is proved infeasible. Where the parts beyond them tell (all of them
    // infeasible, or points found), that stands; else all the bounds grow.
    if (infeasibility_proved(s, c, options, objectives)) return false;
    std::vector<double> start;
    bool none = false;
    std::vector<Raise> beyond = beyond_checks(s, c, below, options, objectives, false, start, none);
    if (s.stop_reason() != StopReason::None) return false;
    if (!beyond.empty()) return raise_past(beyond, std::move(start), "keeps the model where none within does");
    // Every set of them searched: no point lies beyond any of them.
    if (none && below.size() <= kEverySet) {
      s.message("No point lies beyond the library's own bounds either\n");
      return false;
    }
    reached = below;
  } else {
    if (!feasible_solution(s.highs, c.num_col, x)) return false;
    for (const Raise& r : below)
      if (std::fabs(x[r.w->column]) >= std::fabs(r.end) * (1.0 - kReached)) reached.push_back(r);
    if (reached.empty()) {
      // An optimum within the bounds may still miss a better point beyond
      // them, apart from the points within.
      std::vector<double> start;
      bool none = false;
      std::vector<Raise> beyond = beyond_checks(s, c, below, options, objectives, true, start, none);
      return raise_past(beyond, std::move(start), "is better than the optimum within it");
    }
    // An optimum from which the objective improves without end is no reason to raise.
    if (!s.outer && settle_optimum(s, c, status, options, objectives) != kHighsModelStatusOptimal) return false;
  }
  for (const Raise& r : reached) {
    double end = std::copysign(std::min(std::fabs(r.end) * kRaise, largest_own_bound(c, *r.w)), r.end);
    change_coefficient(s.highs, r.w->far_row, r.w->binary, -end);
    s.message(cat(infeasible ? "No point found within the bound " : "The optimum reaches the bound ", r.end,
                  " of variable '", variable_name(s.data, r.w->column), "': solving again with ", end, "\n"));
  }
  return true;
}

}  // namespace pelmora::solve
