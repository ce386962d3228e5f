#include "solve/refuted_runs.h"

#include <algorithm>
#include <cmath>

#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_units.h"
#include "solve/proofs.h"
#include "solve/settle.h"

namespace pelmora::solve {

namespace {

// A widened check this many times beyond the tolerance is no rounding of
// the model's own (solve/session.cpp).
constexpr double kFarBeyond = 1e3;

double violation(double v, double lower, double upper) { return std::max({lower - v, v - upper, 0.0}); }

// How far HiGHS's answer lies beyond the bounds and rows of the model it
// holds, in its units, its activities summed as its check sums them (in
// more than double precision).
double answer_violation(HighsInstance& highs) {
  LinearForm f = held_form(highs);
  std::vector<double> x(f.num_col() + 1);
  if (Highs_getSolution(highs.get(), x.data(), nullptr, nullptr, nullptr) == kHighsStatusError) return INFINITY;
  double most = 0.0;
  for (int j = 0; j < f.num_col(); ++j)
    if (!(f.semi(j) && x[j] == 0.0)) most = std::max(most, violation(x[j], f.col_lower[j], f.col_upper[j]));
  for (int i = 0; i < f.num_row(); ++i) {
    long double activity = 0.0L;
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e)
      activity += static_cast<long double>(f.value[e]) * x[f.index[e]];
    most = std::max(most, violation(static_cast<double>(activity), f.row_lower[i], f.row_upper[i]));
  }
  return most;
}

// How far a solution that HiGHS dropped may break its rows or bounds for
// that to tell of the rounding of its values alone, not of a point outside
// the model (HiGHS's search also reaches such points, and rightly drops
// them: one broke a row of sides near 1e3 by 1819): 2^-40 of the largest
// side or bound of the model HiGHS holds, or far beyond its tolerance.
double rounding_allowed(HighsInstance& highs, double tolerance) {
  LinearForm f = held_form(highs);
  double largest = 0.0;
  auto size = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e100 ? std::fabs(v) : 0.0; };
  for (int j = 0; j < f.num_col(); ++j) largest = std::max({largest, size(f.col_lower[j]), size(f.col_upper[j])});
  for (int i = 0; i < f.num_row(); ++i) largest = std::max({largest, size(f.row_lower[i]), size(f.row_upper[i])});
  return std::max(kFarBeyond * tolerance, std::ldexp(largest, -40));
}

}  // namespace

bool run_refuted(Session& s, int status, int sense, double gap) {
  if (status != kHighsModelStatusInfeasible && status != kHighsModelStatusOptimal) return false;
  double tolerance = 0.0;
  s.highs.check(Highs_getDoubleOptionValue(s.highs.get(), "mip_feasibility_tolerance", &tolerance),
                "Highs_getDoubleOptionValue");
  // A solution dropped for its values' rounding refutes an infeasibility,
  // or an optimum worse than it.
  std::vector<Session::Dropped> dropped = s.dropped_solutions();
  if (!dropped.empty()) {
    double allowed = rounding_allowed(s.highs, tolerance);
    double answer = status == kHighsModelStatusOptimal ? Highs_getObjectiveValue(s.highs.get()) : 0.0;
    for (const Session::Dropped& d : dropped)
      if (d.violation <= allowed && (status == kHighsModelStatusInfeasible || sense * (answer - d.objective) > gap))
        return true;
  }
  // A check widened by the rounding that the values may have left does not
  // refute an answer that keeps HiGHS's own tolerance after all.
  return status == kHighsModelStatusOptimal && s.widened_check() && answer_violation(s.highs) > tolerance;
}

bool search_refuted(Session& s) {
  double tolerance = 0.0;
  s.highs.check(Highs_getDoubleOptionValue(s.highs.get(), "mip_feasibility_tolerance", &tolerance),
                "Highs_getDoubleOptionValue");
  std::vector<Session::Dropped> dropped = s.dropped_solutions();
  if (dropped.empty()) return false;
  double allowed = rounding_allowed(s.highs, tolerance);
  return std::any_of(dropped.begin(), dropped.end(), [&](const Session::Dropped& d) { return d.violation <= allowed; });
}

bool pass_in_better_units(Session& s, const CompiledModel& c, const std::vector<double>* best) {
  LinearForm f = model_form(s.highs);
  HighsUnits units = better_units(s.highs, f, c, s.data, best);
  if (!units.active()) return false;
  s.highs.units = std::move(units);
  s.message(s.highs.units.described());
  pass_form(f, s.highs, true);
  return true;
}

int unproved_answer(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                    const std::vector<int>& objectives) {
  if (status == kHighsModelStatusInfeasible && infeasibility_proved(s, c, options, objectives)) return status;
  return kHighsModelStatusUnknown;
}

}  // namespace pelmora::solve
