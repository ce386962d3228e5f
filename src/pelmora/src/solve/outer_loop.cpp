#include "solve/outer_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/errors.h"
#include "pelmora_c.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/level.h"
#include "solve/outer_stops.h"

namespace pelmora::solve {
namespace {

// The finest tolerance of the rounds for a row is this fraction of its
// size: a row of 1e8 cannot be held to much less than 1e-6 in double.
constexpr double kRoundingRoom = 1e-14;
// HiGHS's tolerances in MIP runs lower their bound by at most this share of
// MIPGap, and are never finer than HiGHS takes.
constexpr double kToleranceShare = 0.05;
constexpr double kFinestTolerance = 1e-10;
// The objective's unit stays above this (and MIPGapAbs, a gap closed anyway).
constexpr double kSmallestUnit = 1e-12;
// Rounds in a row that leave the relaxation's answer where it was.
constexpr int kStallRounds = 3;
// A continuous column that the quadratic objective counts at this share or
// less of another is in units far apart from it; the MIP runs of such a
// model hold rows and reduced costs to kUnitsApartTolerance.
constexpr double kUnitsApart = 1e-4;
constexpr double kUnitsApartTolerance = 1e-9;
// A share of the size of its terms that a sum along a ray is known to.
constexpr double kRayShare = 1e-9;

std::string short_number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

bool all_values(const HighsInstance& highs, std::vector<double>& v) {
  v.assign(Highs_getNumCol(highs.get()), 0.0);
  return v.empty() || Highs_getSolution(highs.get(), v.data(), nullptr, nullptr, nullptr) != kHighsStatusError;
}

bool primal_feasible(const HighsInstance& highs) {
  int status = 0;
  return Highs_getIntInfoValue(highs.get(), "primal_solution_status", &status) == kHighsStatusOk &&
         status == kHighsSolutionStatusFeasible;
}

// HiGHS drops coefficients of this size or less, and refuses them (and
// sides) from 1e15 on: a cut beyond this (made along a ray, far out) is left
// out.
constexpr double kSmallestCoefficient = 1e-9;
constexpr double kRunsSmallestCoefficient = 1e-12;
constexpr double kLargestNumber = 1e13;
// A valid cut leaves a solution of the model within this many times the
// feasibility tolerance beyond its side, and the rounding of its terms.
constexpr double kKeptPointRoom = 10.0;
constexpr double kCutRounding = 1e-9;

// Whether a continuous column of `d` counts for at most kUnitsApart of what
// another column does in the quadratic objective: the larger of its cost
// and the root of its square's coefficient (the worth of one unit of it)
// beside the largest of any column's. HiGHS's tolerances are absolute: at
// 1e-6, its presolve fixed such columns at a bound by reduced costs within
// the tolerance, or read rows as met that they had to meet, and its MIP
// runs proved optima of models without the optimum.
bool columns_in_units_apart(const ModelData& d) {
  if (d.qobj_val.empty()) return false;
  const Columns& v = d.vars;
  std::vector<double> worth(v.size(), 0.0);
  for (int j = 0; j < v.size(); ++j) worth[j] = std::fabs(v.obj[j]);
  for (size_t t = 0; t < d.qobj_val.size(); ++t)
    if (d.qobj_row[t] == d.qobj_col[t])
      worth[d.qobj_row[t]] = std::max(worth[d.qobj_row[t]], std::sqrt(std::fabs(d.qobj_val[t])));
  double largest = *std::max_element(worth.begin(), worth.end());
  for (int j = 0; j < v.size(); ++j)
    if ((v.type[j] == 'C' || v.type[j] == 'S') && worth[j] > 0.0 && worth[j] <= kUnitsApart * largest) return true;
  return false;
}

}  // namespace

OuterLoop::OuterLoop(const ModelData& d, const std::vector<double>& cost,
                     std::unique_ptr<convex::Approximation> approximation, const ParamValues& p)
    : data_(d),
      approx_(std::move(approximation)),
      unit_(*approx_, cost, std::max(p.get_dbl(P_MIPGapAbs), kSmallestUnit)),
      round_limit_(p.get_int(P_BarIterLimit)),
      time_limit_(p.get_dbl(P_TimeLimit)),
      mip_gap_(p.get_dbl(P_MIPGap)),
      mip_gap_abs_(p.get_dbl(P_MIPGapAbs)),
      integrality_tol_(p.get_dbl(P_IntFeasTol)),
      feasibility_tol_(p.get_dbl(P_FeasibilityTol)),
      units_apart_(columns_in_units_apart(d)) {
  // Pieces each kept only to HiGHS's tolerance would add up beyond the
  // model's: the rounds solve to a finer one, as far as the rows' sizes let
  // HiGHS hold it (the pieces are in units of their rows' sizes).
  double tol = approx_->feasibility_tol(), size = 0.0;
  const convex::ConvexParts& parts = approx_->parts();
  for (size_t r = 0; r < parts.rows.size(); ++r)
    if (parts.rows[r].source != convex::Source::Objective)
      size = std::max({size, std::fabs(parts.rows[r].rhs) / approx_->unit(r), std::fabs(parts.rows[r].constant)});
  round_tolerance_ = std::min(tol, std::max({kRefinement * tol, 1e-10, kRoundingRoom * size}));
}

namespace {

// Whether column j takes part in an SOS or in a general constraint other
// than a norm 2 one.
bool used_by_other_constraints(const ModelData& d, int j) {
  if (std::find(d.sos.col.begin(), d.sos.col.end(), j) != d.sos.col.end()) return true;
  const GeneralConstraints& g = d.gen;
  for (int k = 0; k < g.size(); ++k) {
    if (g.type[k] == PMR_GENCONSTR_NORM && g.dval[k] == 2.0) continue;
    if (g.var1[k] == j || g.var2[k] == j) return true;
    for (size_t p = g.entries.begin(k); p < g.entries.end(k); ++p)
      if (g.col[p] == j) return true;
  }
  return false;
}

}  // namespace

int OuterLoop::settle_norms(std::vector<double>& v) const {
  const convex::ConvexParts& parts = approx_->parts();
  double tol = approx_->feasibility_tol();
  double before = objective_value(data_, v.data(), 0);
  int first = -1;
  for (int r = 0; r < static_cast<int>(parts.rows.size()); ++r) {
    const convex::ConvexRow& row = parts.rows[r];
    if (row.source != convex::Source::GenConstr) continue;
    double above = -approx_->row_violation(r, v.data());
    if (above <= tol) continue;
    if (first < 0) first = r;
    if (used_by_other_constraints(data_, row.y)) return r;
    v[row.y] -= above;
  }
  if (first < 0) return -1;
  double after = objective_value(data_, v.data(), 0);
  bool kept = is_feasible(data_, v.data(), tol, integrality_tol_) && approx_->keeps(v.data()) &&
              data_.sense * (after - before) <= tol * std::max(1.0, std::fabs(before));
  return kept ? -1 : first;
}

bool OuterLoop::limit_reached(Session& s, std::string& why, int& status) const {
  if (rounds_ >= round_limit_) {
    why = cat("the round limit (BarIterLimit ", round_limit_, ") was reached");
    status = 0;
    return true;
  }
  if (time_limit_ < 1e100 && s.seconds() >= time_limit_) {
    why = "the time limit was reached";
    status = PMR_TIME_LIMIT;
    return true;
  }
  return false;
}

bool OuterLoop::fit_for_highs(callback::UserRow& cut) const {
  for (double side : {cut.lower, cut.upper})
    if (std::isfinite(side) && std::fabs(side) > kLargestNumber) return false;
  size_t kept = 0;
  for (size_t p = 0; p < cut.index.size(); ++p) {
    int j = cut.index[p];
    double a = cut.value[p];
    if (std::fabs(a) > kLargestNumber) return false;
    if (std::fabs(a) > kSmallestCoefficient) {
      cut.index[kept] = j;
      cut.value[kept++] = a;
      continue;
    }
    if (a == 0.0) continue;
    // Moved into the right-hand side through the column's bounds, so that
    // the cut still holds wherever it held.
    if (j >= data_.vars.size()) return false;
    double reach = std::max(std::fabs(data_.vars.lb[j]), std::fabs(data_.vars.ub[j]));
    if (!(reach < PMR_INFINITY)) return false;
    cut.upper += std::fabs(a) * reach;
  }
  cut.index.resize(kept);
  cut.value.resize(kept);
  return kept > 0;
}

bool OuterLoop::removes_best(Session& s, const callback::UserRow& cut, int owner) const {
  if (best_.whole.size() != static_cast<size_t>(approx_->columns())) return false;
  double activity = 0.0, terms = std::fabs(cut.upper);
  for (size_t p = 0; p < cut.index.size(); ++p) {
    double term = cut.value[p] * best_.whole[cut.index[p]];
    activity += term;
    terms += std::fabs(term);
  }
  // The best solution keeps each convex part to the feasibility tolerance
  // (in the unit of its cuts) and its pieces exactly: a valid cut leaves it
  // within that and the rounding of the cut's terms.
  double excess = activity - cut.upper;
  if (!(excess > kKeptPointRoom * feasibility_tol_ + kCutRounding * terms)) return false;
  std::string maker = owner >= 0 ? approx_->parts().rows[owner].label : std::string("a piece of a convex part");
  s.message(cat("A cut of ", maker, " would cut off the best solution by ",
                short_number(excess), " (terms of ", short_number(terms),
                "): it is left out, and no bound of the loop's runs is taken as proved from here on\n"));
  return true;
}

void OuterLoop::add_cuts(Session& s, std::vector<callback::UserRow> cuts, std::vector<int> owners) {
  size_t kept = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (!fit_for_highs(cuts[k])) continue;
    if (removes_best(s, cuts[k], k < owners.size() ? owners[k] : -1)) {
      // The cuts are then not what they are taken for: a bound that rests
      // on them, this run's or an earlier one's, proves nothing.
      suspect_cuts_ = true;
      bound_ = NAN;
      continue;
    }
    if (kept != k) {
      cuts[kept] = std::move(cuts[k]);
      if (k < owners.size()) owners[kept] = owners[k];
    }
    ++kept;
  }
  cuts.resize(kept);
  owners.resize(std::min(owners.size(), kept));
  int first = Highs_getNumRow(s.highs.get());
  add_rows(s.highs, cuts);
  unit_.added_rows(cuts, first);
  for (size_t k = 0; k < owners.size(); ++k)
    if (owners[k] >= 0) row_cuts_.emplace_back(first + static_cast<int>(k), owners[k]);
}

bool OuterLoop::follow_objective(Session& s, std::vector<double>& v, double bound) {
  // The size of the objective where HiGHS works now is its bound: not the
  // objective at v (a relaxation's answer may lie far from any optimum), nor
  // the best solution's (found perhaps in a part of the model far above the
  // optimum). But the runs are to tell solutions apart from the bound: a
  // bound near 0 (an exact fit of a relaxation, integer least squares)
  // beside solutions of 0.2 would put the unit at MIPGapAbs, and the cuts'
  // numbers at 1e8 and more; the gap to the relaxation's answer with its
  // integers rounded, or to the best solution where that is nearer, sets
  // it there (a first solution may lie far above the optimum).
  double gap = std::fabs(rounded_value_ - bound);
  if (!best_.x.empty() && !(gap <= std::fabs(best_.objective - bound))) gap = std::fabs(best_.objective - bound);
  double size = std::isfinite(gap) ? std::max(std::fabs(bound), gap) : bound;
  double factor = unit_.follow(s.highs, v, size);
  unit_.convert(best_.whole, factor);
  return factor != 1.0;
}

std::vector<double> OuterLoop::multipliers(const double* v, const std::vector<double>& row_dual) const {
  const convex::ConvexParts& parts = approx_->parts();
  std::vector<double> cut_duals(parts.rows.size(), 0.0), pi(data_.qconstrs.size(), 0.0);
  for (auto [row, owner] : row_cuts_)
    if (static_cast<size_t>(row) < row_dual.size()) cut_duals[owner] += row_dual[row];
  for (size_t r = 0; r < parts.rows.size(); ++r) {
    const convex::ConvexRow& row = parts.rows[r];
    if (row.source != convex::Source::QConstr) continue;
    int aggregate = approx_->lifting().rows[r].aggregate_row;
    pi[row.index] = approx_->multiplier(static_cast<int>(r), v, row_dual[aggregate], cut_duals[r]);
  }
  return pi;
}

void OuterLoop::add_objective_limit(Session& s, double limit) {
  void* h = s.highs.get();
  double offset = 0.0;
  s.highs.check(Highs_getObjectiveOffset(h, &offset), "Highs_getObjectiveOffset");
  std::vector<callback::UserRow> row{
      objective_limit_row(current_columns(s.highs).cost, offset, limit / objective_unit(), data_.sense)};
  int first = Highs_getNumRow(h);
  add_rows(s.highs, row);
  unit_.added_rows(row, first);
}

void OuterLoop::tighten_run_tolerances(HighsInstance& highs) const {
  // HiGHS's MIP search loses coefficients near its small_matrix_value
  // (1e-9) from the rows it works with: a perspective cut's 1.03e-9 on a
  // column of 9e6, kept in the matrix, was gone from its search, whose
  // bound then passed the optimum. The cuts keep no coefficient below
  // kSmallestCoefficient (fit_for_highs), far above this.
  highs.set_double("small_matrix_value", kRunsSmallestCoefficient);
  int r = approx_->parts().objective_row;
  if (r < 0) return;
  const convex::LiftedRow& lr = approx_->lifting().rows[r];
  // The rows that bound the objective with their slack: the pieces' and
  // the epigraph's. Where the objective is smaller than its unit, its
  // share of the slack is larger.
  double rows = lr.end_square - lr.first_square + 1.0;
  double size = std::isfinite(bound_) ? std::clamp(std::fabs(bound_) / objective_unit(), 1e-2, 1.0) : 1.0;
  double wanted = std::max(kFinestTolerance, kToleranceShare * mip_gap_ * size / rows);
  auto at_most = [&](const char* option, double wanted) {
    double now = 0.0;
    if (Highs_getDoubleOptionValue(highs.get(), option, &now) == kHighsStatusOk && wanted < now)
      highs.set_double(option, wanted);
  };
  for (const char* option : {"primal_feasibility_tolerance", "mip_feasibility_tolerance"}) at_most(option, wanted);
  if (units_apart_)
    for (const char* option : {"primal_feasibility_tolerance", "dual_feasibility_tolerance", "mip_feasibility_tolerance"})
      at_most(option, kUnitsApartTolerance);
}

void OuterLoop::log_round(Session& s, size_t cuts, double violation, double bound) const {
  s.message(cat("Round ", rounds_, ": ", cuts, " cuts, largest violation ",
                short_number(std::max(violation, 0.0)), ", bound ", short_number(bound), "\n"));
}

OuterLoop::Rounds OuterLoop::lp_rounds(Session& s, const CompiledModel& c, const Options& options,
                                       const std::vector<int>& objectives) {
  Rounds out;
  std::vector<double> v;
  double previous = NAN, last_violation = INFINITY;
  int stalls = 0;
  bool presolve_off = false;
  for (;;) {
    if (limit_reached(s, out.why, out.limit_status)) {
      out.verdict = Verdict::Limit;
      return out;
    }
    RunLimits limits = options();
    s.highs.set_double("primal_feasibility_tolerance", round_tolerance_);
    if (presolve_off) s.highs.set_string("presolve", "off");
    s.quiet_highs = rounds_ > 0;  // HiGHS's log of the first run only
    out.highs_status = s.run(limits, objectives, false);
    s.quiet_highs = false;
    StopReason stop = s.stop_reason();
    if (stop == StopReason::Terminate || stop == StopReason::Signal) {
      out.verdict = Verdict::Stopped;
      return out;
    }
    if (stop != StopReason::None) {
      out.verdict = Verdict::Limit;
      out.why = stop_text(stop);
      out.limit_status = stop_status(stop);
      return out;
    }
    int status = out.highs_status;
    if (status == kHighsModelStatusUnbounded || status == kHighsModelStatusUnboundedOrInfeasible) {
      // The relaxation runs off along a ray: cuts far out along it stop it,
      // unless no convex part grows that way (then the model is unbounded too).
      std::vector<double> ray(Highs_getNumCol(s.highs.get()), 0.0);
      int has_ray = 0;
      int got = s.highs.as_run([&](void* h) { return Highs_getPrimalRay(h, &has_ray, ray.data()); });
      if (got == kHighsStatusError || !has_ray) {
        if (presolve_off) {
          out.verdict = Verdict::Unbounded;
          return out;
        }
        presolve_off = true;  // presolve may have stopped short of telling
        continue;
      }
      std::vector<double> base;
      if (!primal_feasible(s.highs) || !all_values(s.highs, base)) base.assign(ray.size(), 0.0);
      double largest = 0.0, reach = 1.0;
      for (double r : ray) largest = std::max(largest, std::fabs(r));
      for (double b : base) reach = std::max(reach, std::fabs(b));
      std::vector<callback::UserRow> cuts;
      std::vector<int> owners;
      std::vector<double> far(ray.size());
      for (double step = 10.0; cuts.empty() && largest > 0.0 && step <= 1e12; step *= 100.0) {
        for (size_t j = 0; j < far.size(); ++j) far[j] = base[j] + step * reach * ray[j] / largest;
        owners.clear();
        cuts = approx_->cuts(far.data(), 1.0, &owners);
      }
      ++rounds_;
      log_round(s, cuts.size(), INFINITY, c.sense > 0 ? -INFINITY : INFINITY);
      if (cuts.empty()) {
        // A ray along which the model's own objective does not fall (a fit's
        // direction its rows leave out, where the relaxation's costs fall by
        // their rounding alone) proves nothing: no cut can stop it either.
        if (!objective_falls_along(ray)) {
          out.verdict = Verdict::Limit;
          out.why = "the relaxation runs off along a direction along which the objective does not fall";
          return out;
        }
        out.verdict = Verdict::Unbounded;
        out.ray_uncut = true;
        return out;
      }
      add_cuts(s, cuts, owners);
      continue;
    }
    if (status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit) {
      out.verdict = Verdict::Limit;
      out.why = run_limit_text(status);
      out.limit_status = status == kHighsModelStatusTimeLimit ? PMR_TIME_LIMIT : PMR_ITERATION_LIMIT;
      return out;
    }
    if (status != kHighsModelStatusOptimal || !all_values(s.highs, v)) {
      out.verdict = Verdict::Failed;
      return out;
    }
    double bound = Highs_getObjectiveValue(s.highs.get()) * objective_unit();
    convex::Violation viol;
    std::vector<callback::UserRow> cuts;
    std::vector<int> owners;
    auto judge = [&] {
      viol = approx_->check(v.data());
      bool settled = std::fabs(bound - previous) <= approx_->objective_tolerance(v.data(), bound);
      cuts.clear();
      owners.clear();
      if (!viol.satisfied) cuts = approx_->cuts(v.data(), 1.0, &owners);
      else if (!settled) cuts = approx_->cuts(v.data(), kRefinement, &owners);
    };
    judge();
    // Only a round that goes on moves the objective's unit: the last run's
    // answer (with its duals) stays HiGHS's.
    if (!cuts.empty() && follow_objective(s, v, bound)) judge();
    ++rounds_;
    log_round(s, cuts.size(), viol.largest, bound);
    out.point = v;
    out.bound = bound;
    if (cuts.empty()) {
      out.verdict = viol.satisfied ? Verdict::Converged : Verdict::Limit;
      if (!viol.satisfied) out.why = "no cut moves the relaxation's answer any more";
      return out;
    }
    stalls = bound == previous && viol.largest >= last_violation ? stalls + 1 : 0;
    if (stalls >= kStallRounds) {
      out.verdict = viol.satisfied ? Verdict::Converged : Verdict::Limit;
      out.why = "the cuts no longer move the relaxation's answer";
      return out;
    }
    previous = bound;
    last_violation = viol.largest;
    add_cuts(s, cuts, owners);
  }
}

int OuterLoop::solve_continuous(Session& s, const CompiledModel& c, const Options& options,
                                const std::vector<int>& objectives, ApproximationOutcome& out) {
  Rounds r = lp_rounds(s, c, options, objectives);
  Verdict verdict = r.verdict;
  std::string why = r.why;
  // At a limit, an answer that keeps the constraints (only the objective
  // not settled) is still a solution.
  if (verdict == Verdict::Converged || (verdict == Verdict::Limit && !r.point.empty() && approx_->keeps(r.point.data()))) {
    out.x = r.point;
    out.from_last_run = true;
  }
  out.limit_status = r.limit_status;
  finish(s, out, verdict, why);
  return r.highs_status;
}

void OuterLoop::relaxation_rounds(Session& s, const CompiledModel& c, const Options& options,
                                  const std::vector<int>& objectives) {
  set_relaxed(s.highs, c, true);
  Rounds r = lp_rounds(s, c, options, objectives);
  // Rounds that stop short of the relaxation's optimum, their answer
  // breaking its constraints (a rotated cone in dollars by 1e16), go on
  // from the cuts through the optimum of the interior-point solve, where
  // the loop takes exact steps. (Where they converge, their cuts, all over
  // the relaxation's region, serve the MIP runs better than those through
  // one point.)
  bool short_of_it = r.point.empty() || approx_->check(r.point.data()).largest > approx_->feasibility_tol();
  if (exact_parts_ && !solved_relaxation_ && r.verdict == Verdict::Limit && r.limit_status == 0 && short_of_it &&
      !limit_reached(s, r.why, r.limit_status)) {
    solved_relaxation_ = true;
    std::vector<double> optimum = exact_optimum(s, {});
    if (!optimum.empty()) {
      std::vector<int> owners;
      std::vector<callback::UserRow> cuts = approx_->supporting_cuts(optimum.data(), &owners);
      add_cuts(s, cuts, owners);
      r = lp_rounds(s, c, options, objectives);
    }
  }
  // The MIP runs start in a unit of the relaxation's objective: one far from
  // it would leave the costs below HiGHS's tolerances, and its bounds wrong.
  if (!r.point.empty()) rounded_value_ = rounded_objective(r.point);
  if (!r.point.empty() && std::isfinite(r.bound)) follow_objective(s, r.point, r.bound);
  // Its answer may take integer values: a solution, offered after the next
  // MIP run, whose bound it then checks (HiGHS's MIP search proved a bound
  // above such a point, on cuts with coefficients near 1e-9).
  if (r.verdict == Verdict::Converged) relaxed_answer_ = std::move(r.point);
  if (r.ray_uncut) ray_uncut_ = true;
  set_relaxed(s.highs, c, false);
  s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
}

bool OuterLoop::objective_falls_along(const std::vector<double>& ray) const {
  // Along d the objective c'x + x'Qx changes by (c + 2Qx)'d t + d'Qd t^2:
  // it falls without end where d'Qd is nothing beside the size of its terms
  // (Qd = 0 for a convex Q) and c'd is below 0 by more than the rounding of
  // its terms.
  const Columns& v = data_.vars;
  double slope = 0.0, slope_terms = 0.0, curvature = 0.0, curvature_terms = 0.0;
  for (int j = 0; j < v.size() && j < static_cast<int>(ray.size()); ++j) {
    slope += v.obj[j] * ray[j];
    slope_terms += std::fabs(v.obj[j] * ray[j]);
  }
  for (size_t t = 0; t < data_.qobj_val.size(); ++t) {
    double term = data_.qobj_val[t] * ray[data_.qobj_row[t]] * ray[data_.qobj_col[t]];
    curvature += term;
    curvature_terms += std::fabs(term);
  }
  double sense = data_.sense;
  return sense * curvature <= kRayShare * curvature_terms && sense * slope < -kRayShare * slope_terms;
}

double OuterLoop::rounded_objective(const std::vector<double>& v) const {
  std::vector<double> x(v.begin(), v.begin() + data_.vars.size());
  for (int j = 0; j < data_.vars.size(); ++j)
    if (data_.vars.type[j] != 'C') x[j] = std::nearbyint(x[j]);
  double value = objective_value(data_, x.data(), 0);
  return std::isfinite(value) ? value : NAN;
}

void OuterLoop::finish(Session& s, ApproximationOutcome& out, Verdict verdict, std::string why) const {
  if (!out.x.empty() && (verdict == Verdict::Converged || verdict == Verdict::Limit)) {
    int r = settle_norms(out.x);
    if (r >= 0)
      fail(PMR_ERROR_Q_NOT_PSD, approx_->parts().rows[r].label,
           " is not convex: the solution would need its result above the norm 2 of its operands");
  }
  if (verdict == Verdict::Limit || (verdict == Verdict::Failed && !why.empty()))
    s.message(cat("Cutting planes stopped before converging: ", why.empty() ? "a limit was reached" : why, "\n"));
  out.used = true;
  out.bound = bound_;
  out.verdict = verdict;
  out.why = std::move(why);
}

}  // namespace pelmora::solve
