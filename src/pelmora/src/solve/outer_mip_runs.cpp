// The cutting-plane loop's MIP runs (solve/outer_loop.h): after each run,
// the solutions it found and the loop's own, the limits, and the cuts and
// lazy rows for the next run.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/errors.h"
#include "pelmora_c.h"
#include "scip/interior_point.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/level.h"
#include "solve/outer_loop.h"
#include "solve/outer_stops.h"
#include "solve/row_scale.h"

namespace pelmora::solve {
namespace {

// MIP runs that HiGHS may answer unbounded before the loop gives in.
constexpr int kUnboundedRuns = 3;
// A gap within this many times the objective's tolerance (BarQCPConvTol)
// is near what the cuts resolve: where it has not halved in this many runs
// in a row, the loop stops short of a finer MIPGap.
constexpr double kFineGap = 10.0;
constexpr int kStalledRuns = 4;
// MIP runs in a row that move neither the bound, the best solution nor the
// violation, after which the loop hands over: where the cuts at an answer
// no longer move it, more runs find it again (SCIP is then the faster way).
constexpr int kIdleRuns = 1;
// A run's answer moves the violation where its largest violation is below
// this share of the smallest of the runs' answers before.
constexpr double kCloser = 0.5;

// Ipopt's iterations in an exact step: a small continuous model converges
// in tens; one without an interior (a cone at its apex for these integers)
// ran on for tens of thousands, and LP rounds find its point instead.
constexpr int kExactStepIterations = 500;
// MIP runs in a row that go again with rows scaled to their tolerance.
constexpr int kRescaledRuns = 3;

bool better(double a, double b, int sense) { return sense > 0 ? a < b : a > b; }

// HiGHS's tolerance on its rows in a MIP run.
double run_tolerance(HighsInstance& highs) {
  double primal = INFINITY, mip = INFINITY;
  Highs_getDoubleOptionValue(highs.get(), "primal_feasibility_tolerance", &primal);
  Highs_getDoubleOptionValue(highs.get(), "mip_feasibility_tolerance", &mip);
  return std::min(primal, mip);
}

}  // namespace

scip::InteriorPointAnswer OuterLoop::interior_point(Session& s, std::vector<double> fixed) const {
  scip::InteriorPointCall call;
  call.fixed = std::move(fixed);
  call.seconds_left = time_limit_ < 1e100 ? time_limit_ - s.seconds() : INFINITY;
  call.iteration_limit = kExactStepIterations;
  call.feasibility_tol = feasibility_tol_;
  call.objective_tol = approx_->gap_tol();
  call.parts = exact_parts_.get();
  return scip::solve_interior_point(s, data_, call);
}

std::vector<double> OuterLoop::exact_optimum(Session& s, std::vector<double> fixed) const {
  scip::InteriorPointAnswer a = interior_point(s, std::move(fixed));
  if (a.status != scip::InteriorPointStatus::Optimal || !a.has_point()) return {};
  std::vector<double> point = std::move(a.x);
  point.resize(approx_->columns(), 0.0);
  approx_->complete(point);
  return point;
}

bool OuterLoop::exact_point(Session& s, LevelOutcome& level, const std::vector<double>& v) {
  exact_x_.clear();
  if (!exact_parts_) return false;
  std::vector<double> fixed(data_.vars.size(), NAN);
  for (int j = 0; j < data_.vars.size(); ++j) {
    char type = data_.vars.type[j];
    bool off = std::fabs(v[j]) <= approx_->feasibility_tol();
    if (type == 'B' || type == 'I' || (type == 'N' && !off)) fixed[j] = std::nearbyint(v[j]);
    else if ((type == 'S' || type == 'N') && off) fixed[j] = 0.0;
  }
  // Only an optimum is taken: a point Ipopt stopped at short of one (on a
  // model without an interior for these integers) may lie far from the
  // best, and LP rounds find that instead.
  std::vector<double> point = exact_optimum(s, std::move(fixed));
  if (point.empty()) return false;
  exact_x_.assign(point.begin(), point.begin() + data_.vars.size());
  offer(s, level, std::move(point));
  return true;
}

std::vector<callback::UserRow> OuterLoop::exact_cuts(std::vector<int>& owners) const {
  if (exact_x_.empty()) return {};
  std::vector<double> point = exact_x_;
  point.resize(approx_->columns(), 0.0);
  approx_->complete(point);
  return approx_->supporting_cuts(point.data(), &owners);
}

void OuterLoop::fixed_integer_point(Session& s, const CompiledModel& c, const Options& options, LevelOutcome& level,
                                    const std::vector<double>& v) {
  // The continuous rest solved exactly for the answer's integers, where the
  // interior-point solve takes the model; else by LP rounds.
  if (exact_point(s, level, v)) return;
  std::vector<int> fixed;
  std::vector<double> lower, upper;
  for (int j = 0; j < c.num_col; ++j) {
    int type = c.integrality[j];
    if (type == kHighsVarTypeContinuous) continue;
    double lo = c.col_lower[j], up = c.col_upper[j];
    bool off = std::fabs(v[j]) <= approx_->feasibility_tol();
    if (type == kHighsVarTypeSemiContinuous) {
      if (off) lo = up = 0.0;
    } else if (type == kHighsVarTypeSemiInteger && off) {
      lo = up = 0.0;
    } else {
      lo = up = std::nearbyint(v[j]);
    }
    fixed.push_back(j);
    lower.push_back(lo);
    upper.push_back(up);
  }
  void* h = s.highs.get();
  std::vector<int> continuous(c.num_col, kHighsVarTypeContinuous);
  s.highs.check(Highs_changeColsIntegralityByRange(h, 0, c.num_col - 1, continuous.data()),
                "Highs_changeColsIntegralityByRange");
  auto bounds = [&](const std::vector<double>& lo, const std::vector<double>& up) {
    if (fixed.empty()) return;
    s.highs.check(Highs_changeColsBoundsBySet(h, static_cast<int>(fixed.size()), fixed.data(), lo.data(), up.data()),
                  "Highs_changeColsBoundsBySet");
  };
  bounds(lower, upper);
  Rounds r = lp_rounds(s, c, options, level.objectives);
  std::vector<double> own_lower, own_upper;
  for (int j : fixed) {
    own_lower.push_back(c.col_lower[j]);
    own_upper.push_back(c.col_upper[j]);
  }
  bounds(own_lower, own_upper);
  s.highs.check(Highs_changeColsIntegralityByRange(h, 0, c.num_col - 1, c.integrality.data()),
                "Highs_changeColsIntegralityByRange");
  s.highs.check(Highs_clearSolver(h), "Highs_clearSolver");
  // A point whose norms cannot be settled is no solution here: the MIP's
  // answers tell (after_mip_run).
  if (r.verdict == Verdict::Converged) offer(s, level, std::move(r.point));
}

void OuterLoop::add_exact_cuts(std::vector<callback::UserRow>& cuts, std::vector<int>& owners) const {
  std::vector<int> own;
  std::vector<callback::UserRow> more = exact_cuts(own);
  owners.resize(cuts.size(), -1);
  for (size_t k = 0; k < more.size(); ++k) {
    cuts.push_back(std::move(more[k]));
    owners.push_back(own[k]);
  }
}

bool OuterLoop::offer(Session& s, LevelOutcome& level, std::vector<double> point) {
  if (settle_norms(point) >= 0) return false;
  std::vector<double> x(point.begin(), point.begin() + data_.vars.size());
  // A MIP answer may lean on a switch or indicator within HiGHS's
  // tolerance: only a point of the model is a solution.
  if (!keeps_linear_model(data_, x.data(), feasibility_tol_, integrality_tol_)) return true;
  // Its integer values within the tolerance of integers are those integers,
  // where that keeps the model (the objective is valued there).
  std::vector<double> snapped = x;
  for (int j = 0; j < data_.vars.size(); ++j) {
    char type = data_.vars.type[j];
    if (type == 'B' || type == 'I' || type == 'N') snapped[j] = std::nearbyint(snapped[j]);
    if ((type == 'S' || type == 'N') && std::fabs(x[j]) <= feasibility_tol_) snapped[j] = 0.0;
  }
  if (snapped != x && keeps_linear_model(data_, snapped.data(), feasibility_tol_, integrality_tol_) &&
      approx_->keeps(snapped.data())) {
    std::copy(snapped.begin(), snapped.end(), point.begin());
    approx_->complete(point);
    x = std::move(snapped);
  }
  // What comes past the solution limit does not count.
  if (level.solutions_in_run >= level.limits.solution_limit) return true;
  double objective = objective_value(data_, x.data(), 0);
  Incumbent found{std::move(x), objective, std::move(point)};
  double bound = std::isfinite(bound_) ? bound_ : -data_.sense * PMR_INFINITY;
  switch (s.offer_solution(found, bound)) {
    case Session::Offered::Counted:
      ++level.solutions_in_run;
      level.incumbents.push_back(std::move(found));
      take_in(level);
      break;
    case Session::Offered::Before:  // a solution all the same (a pool search's step finds earlier ones again)
      if (best_.x.empty() || better(found.objective, best_.objective, data_.sense)) make_best(found);
      break;
    case Session::Offered::Refused: break;
  }
  return true;
}

void OuterLoop::take_in(LevelOutcome& level) {
  const std::vector<Incumbent>& found = level.incumbents;
  for (size_t& k = level.approximation.incumbents_seen; k < found.size(); ++k) {
    const Incumbent& i = found[k];
    if (!best_.x.empty() && !better(i.objective, best_.objective, data_.sense)) continue;
    make_best(i);
  }
}

void OuterLoop::make_best(const Incumbent& i) {
  // The lifting's columns in the objective's unit of now.
  std::vector<double> point = i.whole;
  if (point.size() != static_cast<size_t>(approx_->columns())) {
    point = i.x;
    point.resize(approx_->columns(), 0.0);
  }
  approx_->complete(point);
  best_ = Incumbent{i.x, i.objective, std::move(point)};
}

void OuterLoop::keep_lazy_best(Session& s, const LevelOutcome& level) {
  if (best_.x.empty() || !s.screens_solutions() || s.submissions.keeps_lazy_rows(best_.x.data())) return;
  // A lazy row given later cuts off the best: the best of those it keeps.
  best_ = Incumbent{};
  if (const Incumbent* kept =
          best_keeping(level.incumbents, s.submissions.lazy_rows(0), data_.sense, feasibility_tol_))
    make_best(*kept);
}

bool OuterLoop::end_with_best(Session& s, LevelOutcome& level, Verdict verdict, std::string why, int status) {
  keep_lazy_best(s, level);
  if (suspect_cuts_) level.proved_bound = NAN;
  ApproximationOutcome& out = level.approximation;
  out.x = best_.whole;
  out.limit_status = status;
  finish(s, out, verdict, std::move(why));
  return false;
}

bool OuterLoop::ends_after_offers(Session& s, LevelOutcome& level, bool& lazy) {
  if (s.stop_everything()) return !end_with_best(s, level, Verdict::Stopped, "");
  if (add_fresh_lazy_rows(s)) {
    lazy = true;
    keep_lazy_best(s, level);
  }
  int status = 0;
  std::string why;
  if (user_limit_reached(level, status, why)) return !end_with_best(s, level, Verdict::Limit, why, status);
  if (within_gap()) return !end_with_best(s, level, Verdict::Converged, "");
  return false;
}

bool OuterLoop::user_limit_reached(const LevelOutcome& level, int& status, std::string& why) const {
  const RunLimits& l = level.limits;
  int sense = data_.sense;
  status = 0;
  if (level.solutions_in_run >= l.solution_limit) {
    status = PMR_SOLUTION_LIMIT;
    why = stop_text(StopReason::SolutionLimit);
  } else if (RunLimits::active(l.cutoff) && std::isfinite(bound_) && RunLimits::worse(bound_, l.cutoff, sense)) {
    status = PMR_CUTOFF;
    why = stop_text(StopReason::Cutoff);
  } else if (RunLimits::active(l.best_bound_stop) && std::isfinite(bound_) &&
             !RunLimits::worse(l.best_bound_stop, bound_, sense)) {
    status = PMR_USER_OBJ_LIMIT;
    why = stop_text(StopReason::BestBound);
  } else if (RunLimits::active(l.best_objective_stop) && !best_.x.empty() &&
             !RunLimits::worse(best_.objective, l.best_objective_stop, sense)) {
    status = PMR_USER_OBJ_LIMIT;
    why = stop_text(StopReason::BestObjective);
  }
  return status != 0;
}

bool OuterLoop::after_mip_run(Session& s, const CompiledModel& c, const Options& options, LevelOutcome& level) {
  int highs_status = level.highs_status;
  StopReason stop = level.stop;
  // A solution the run found itself moves the best (idle() below).
  double best_before = best_.x.empty() ? NAN : best_.objective;
  take_in(level);
  // Where it keeps the model's integrality, the relaxation's answer is a
  // solution (offer() tells), which bounds what the run may prove.
  if (!relaxed_answer_.empty()) offer(s, level, std::exchange(relaxed_answer_, {}));
  auto end_with_best = [&](Verdict verdict, std::string why, int status = 0) {
    return this->end_with_best(s, level, verdict, std::move(why), status);
  };
  if (stop == StopReason::Terminate || stop == StopReason::Signal) return end_with_best(Verdict::Stopped, "");
  if (stop != StopReason::None) return end_with_best(Verdict::Limit, stop_text(stop), stop_status(stop));
  // Each run solves a relaxation that the best solution keeps: an
  // infeasible one then is HiGHS's error.
  if (highs_status == kHighsModelStatusInfeasible && !best_.x.empty()) {
    if (within_gap()) return end_with_best(Verdict::Converged, "");
    return end_with_best(Verdict::Limit, "HiGHS found no point of a relaxation that the best solution keeps");
  }
  if (highs_status == kHighsModelStatusInfeasible) return end_with_best(Verdict::Failed, "");
  if (highs_status == kHighsModelStatusUnbounded || highs_status == kHighsModelStatusUnboundedOrInfeasible) {
    // The cuts may not yet bound the objective in a direction that the
    // relaxation's rounds did not follow: their rays tell, up to a few times.
    // Where the round or time limit leaves no rounds to follow them, the
    // runs proved nothing: the loop stops at that limit.
    std::string why;
    int status = 0;
    if (limit_reached(s, why, status)) return end_with_best(Verdict::Limit, why, status);
    if (unbounded_runs_++ < kUnboundedRuns) {
      relaxation_rounds(s, c, options, level.objectives);
      if (s.stop_everything()) return end_with_best(Verdict::Stopped, "");
      return true;
    }
    // The MIP runs' rays are of the cuts so far, not of the model: without
    // a ray that no cut stops (a strictly convex objective has none), they
    // prove nothing, and the loop stops short.
    if (ray_uncut_) {
      // A point of the model that the run found proves it unbounded with
      // the ray; without one it is infeasible or unbounded.
      std::vector<double> point;
      if (feasible_solution(s.highs, c.num_col, point) && approx_->keeps(point.data())) offer(s, level, point);
      return end_with_best(Verdict::Unbounded, "");
    }
    return end_with_best(Verdict::Limit, "HiGHS kept answering its MIP runs unbounded where the cuts bound the "
                                         "relaxation");
  }
  std::vector<double> v;
  if (highs_status != kHighsModelStatusOptimal || !feasible_solution(s.highs, c.num_col, v)) {
    int status = run_limit_status(highs_status, level);
    // With a solution found, HiGHS's failure is a stop short of the optimum.
    bool stopped = status != 0 || !best_.x.empty();
    return end_with_best(stopped ? Verdict::Limit : Verdict::Failed, run_limit_text(highs_status), status);
  }
  double bound = 0.0;
  if (!mip_run_bound(s.highs, bound)) bound = Highs_getObjectiveValue(s.highs.get());
  bound *= objective_unit();
  // A run whose answer HiGHS passed beyond its tolerance proved nothing: its
  // answer and the best point for its integers are candidates, cuts at it
  // hold all the same, and the run goes again with the rows whose sums
  // HiGHS could not hold to its tolerance scaled down to it (a few times
  // in a row at most); where none is left to scale, the model goes the
  // other way, which states it in units of its own.
  if (s.checked_beyond_tolerance()) {
    ++rounds_;
    convex::Violation viol = approx_->check(v.data());
    double strictness = viol.satisfied ? kRefinement : 1.0, unit = objective_unit();
    std::vector<int> owners;
    std::vector<callback::UserRow> cuts = approx_->cuts(v.data(), strictness, &owners);
    log_round(s, cuts.size(), viol.largest, bound);
    if (viol.satisfied) offer(s, level, v);
    fixed_integer_point(s, c, options, level, v);
    bool lazy = false;
    if (ends_after_offers(s, level, lazy)) return false;
    std::string why = "HiGHS's answer broke its tolerance, so its bound is not proved";
    if (rescaled_runs_ >= kRescaledRuns || !scale_rows_to_tolerance(s.highs, Highs_getNumRow(s.highs.get()),
                                                                    run_tolerance(s.highs)))
      return end_with_best(Verdict::Limit, why);
    ++rescaled_runs_;
    s.rows_rescaled = true;
    s.message(cat(why, ": solving again with its rows scaled to its tolerance\n"));
    if (objective_unit() != unit) {  // the fixed integers' rounds moved the unit: the cuts in the new one
      unit_.convert(v, objective_unit() / unit);
      owners.clear();
      cuts = approx_->cuts(v.data(), strictness, &owners);
    }
    add_exact_cuts(cuts, owners);
    int status = 0;
    if (limit_reached(s, why, status)) return end_with_best(Verdict::Limit, why, status);
    add_cuts(s, cuts, owners);
    if (!best_.whole.empty()) set_start(s.highs, best_.whole);
    return true;
  }
  rescaled_runs_ = 0;
  // What moves: the bound by more than the loop resolves, the best
  // solution, the largest violation of the runs' answers.
  double bound_before = bound_;
  double violation_before = smallest_violation_;
  auto moved = [&] {
    double room = approx_->objective_tolerance(v.data());
    // A bound that rests on suspect cuts is not kept, and so moves nothing.
    bool bound_moved = !suspect_cuts_ && (!std::isfinite(bound_before) || data_.sense * (bound_ - bound_before) > room);
    bool best_moved = !best_.x.empty() && (std::isnan(best_before) || best_.objective != best_before);
    return bound_moved || best_moved || smallest_violation_ < kCloser * violation_before;
  };
  // Each run solves a relaxation of the model (the cuts and the lazy rows
  // given so far are valid for it): its bound is one of the model's.
  if (!suspect_cuts_) bound_ = tighter_bound(bound_, bound, data_.sense);
  convex::Violation viol = approx_->check(v.data());
  smallest_violation_ = std::min(smallest_violation_, viol.largest);
  ++rounds_;
  // The answer that keeps every convex part is a solution; a norm that it
  // cannot settle is refused (finish).
  if (viol.satisfied && !offer(s, level, v)) {
    level.approximation.x = v;
    finish(s, level.approximation, Verdict::Converged, "");
    return false;
  }
  bool lazy = false;
  std::string why;
  if (ends_after_offers(s, level, lazy)) {
    log_round(s, 0, viol.largest, bound);
    return false;
  }
  if (follow_objective(s, v, bound)) viol = approx_->check(v.data());
  // Cuts at the answer, finer where it keeps the convex parts and only the
  // epigraph lies below the objective by more than the gap.
  double strictness = viol.satisfied ? kRefinement : 1.0, unit = objective_unit();
  std::vector<int> owners;
  std::vector<callback::UserRow> cuts = approx_->cuts(v.data(), strictness, &owners);
  log_round(s, cuts.size(), viol.largest, bound);
  // The best point for the answer's integer values: a solution, and cuts.
  fixed_integer_point(s, c, options, level, v);
  if (ends_after_offers(s, level, lazy)) return false;
  if (gap_stalled())
    return end_with_best(Verdict::Limit, "the cuts no longer close the gap between the best solution and the bound");
  if (bound_passed_best()) {
    // No bound of the runs stands: the loop proves nothing.
    bound_ = NAN;
    level.proved_bound = NAN;
    return end_with_best(Verdict::Limit, "HiGHS's bound passed a solution of the model");
  }
  if (idle(moved() || lazy))
    return end_with_best(Verdict::Limit, cat("the last ", kIdleRuns, kIdleRuns == 1 ? " run" : " runs",
                                             " moved neither the bound, the best solution nor the violation"));
  if (objective_unit() != unit) {  // its rounds moved the unit: the cuts in the new one
    unit_.convert(v, objective_unit() / unit);
    owners.clear();
    cuts = approx_->cuts(v.data(), strictness, &owners);
  }
  add_exact_cuts(cuts, owners);
  if (cuts.empty() && !lazy)
    return end_with_best(Verdict::Limit, "no cut moves the bound within the gap of the best solution");
  int status = 0;
  if (limit_reached(s, why, status)) return end_with_best(Verdict::Limit, why, status);
  add_cuts(s, cuts, owners);
  if (suspect_cuts_) level.proved_bound = NAN;
  if (!best_.whole.empty()) set_start(s.highs, best_.whole);
  return true;
}

bool OuterLoop::gap_stalled() {
  if (best_.x.empty() || !std::isfinite(bound_)) return false;
  double gap = std::fabs(best_.objective - bound_);
  if (gap > kFineGap * approx_->objective_tolerance(best_.x.data(), best_.objective) || gap <= 0.5 * stall_gap_) {
    stall_gap_ = gap;
    stalled_runs_ = 0;
    return false;
  }
  return ++stalled_runs_ >= kStalledRuns;
}

bool OuterLoop::bound_passed_best() const {
  if (best_.x.empty() || !std::isfinite(bound_)) return false;
  double room = std::max({mip_gap_abs_, mip_gap_ * std::fabs(best_.objective),
                          kFineGap * approx_->objective_tolerance(best_.x.data(), best_.objective)});
  return data_.sense * (bound_ - best_.objective) > room;
}

bool OuterLoop::idle(bool moved) {
  idle_runs_ = moved ? 0 : idle_runs_ + 1;
  return idle_runs_ >= kIdleRuns;
}

bool OuterLoop::within_gap() const {
  if (best_.x.empty() || !std::isfinite(bound_)) return false;
  double gap = std::fabs(best_.objective - bound_);
  return gap <= mip_gap_abs_ || gap <= mip_gap_ * std::fabs(best_.objective) ||
         gap <= approx_->objective_rounding(best_.x.data());
}

}  // namespace pelmora::solve
