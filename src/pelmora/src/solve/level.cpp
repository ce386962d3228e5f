#include "solve/level.h"

#include <algorithm>
#include <optional>

#include "callback/what_codes.h"
#include "core/errors.h"
#include "qp/again.h"
#include "qp/rows_beside.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/exact_indicators.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/infeasible_or_unbounded.h"
#include "solve/lp_methods.h"
#include "solve/refuted_runs.h"
#include "solve/row_scale.h"
#include "solve/scaled_qp.h"
#include "solve/semi_bounds.h"
#include "solve/semi_columns.h"
#include "solve/settle.h"
#include "solve/warm_start.h"

namespace pelmora::solve {
namespace {

constexpr int kRootRounds = 5;
constexpr double kOuterRunGapShare = 0.5;

using callback::UserRow;

// Lazy rows collected but not yet part of the HiGHS model.
std::vector<UserRow> fresh_lazy_rows(Session& s) { return s.submissions.lazy_rows(s.lazy_rows_in_model); }

void add_lazy_rows(Session& s, const std::vector<UserRow>& rows) {
  add_rows(s.highs, rows);
  s.lazy_rows_in_model += rows.size();
}

double best_objective(const std::vector<Incumbent>& found, int sense) {
  double best = sense > 0 ? PMR_INFINITY : -PMR_INFINITY;
  for (const Incumbent& i : found) best = sense > 0 ? std::min(best, i.objective) : std::max(best, i.objective);
  return best;
}

// The MIP's root emulated: the relaxation is solved and shown to the callback
// at MIPNODE; the cuts and lazy rows it gives become rows, for a few rounds.
void root_rounds(Session& s, const CompiledModel& c, int method, const std::vector<int>& objectives,
                 LevelOutcome& out) {
  set_relaxed(s.highs, c, true);
  set_method(method, s.highs);  // the next run's options put back the MIP's own
  std::vector<double> x;
  for (int round = 0; round < kRootRounds; ++round) {
    int status = s.run(out.limits, objectives, false);
    if (status != kHighsModelStatusOptimal || !feasible_solution(s.highs, c.num_col, x)) break;
    double bound = s.model_objective(Highs_getObjectiveValue(s.highs.get()));
    out.proved_bound = tighter_bound(out.proved_bound, bound, c.sense);
    callback::CallbackContext node;
    node.where = PMR_CB_MIPNODE;
    node.vector = x.data();
    node.set(PMR_CB_MIPNODE_STATUS, PMR_OPTIMAL);
    node.set(PMR_CB_MIPNODE_OBJBST, s.shown_best(best_objective(out.incumbents, c.sense)));
    node.set(PMR_CB_MIPNODE_OBJBND, s.shown_bound(bound));
    node.set(PMR_CB_MIPNODE_NODCNT, 0.0);
    node.set(PMR_CB_MIPNODE_SOLCNT, static_cast<double>(s.shown_count(static_cast<int>(out.incumbents.size()))));
    node.set(PMR_CB_MIPNODE_PHASE, callback::kMipPhaseSearch);
    s.call_user(node);
    std::vector<UserRow> cuts = s.submissions.take_cuts();
    std::vector<UserRow> lazy = fresh_lazy_rows(s);
    add_rows(s.highs, cuts);
    add_lazy_rows(s, lazy);
    bool proceed = s.submissions.take_proceed();
    if (cuts.empty() && lazy.empty()) break;
    s.message(cat("Root round ", round + 1, ": ", cuts.size(), " user cuts and ", lazy.size(),
                  " lazy constraints added\n"));
    if (proceed || s.stop_everything()) break;
  }
  set_relaxed(s.highs, c, false);
}

// Starts of the MIP run: a solution a callback gave at the emulated root
// first, then the model's MIP starts, then the last solve's solution where it
// is still feasible; the first goes to HiGHS before the run, the others wait
// for its user-solution points (a model with semi-continuous or semi-integer
// columns has none: the others are dropped). A complete first start that
// keeps the model is the run's first solution (for the solution limit); with
// several objectives HiGHS's objective is a level's, so it is left to HiGHS.
void give_starts(Session& s, const CompiledModel& c, bool model_starts, bool single_objective) {
  std::vector<std::vector<double>> starts;
  std::vector<double> x;
  if (s.submissions.next_solution(x)) starts.push_back(std::move(x));
  if (model_starts)
    for (std::vector<double> start : s.data.starts) {
      bool complete = std::all_of(start.begin(), start.end(), [](double v) { return v < PMR_UNDEFINED; });
      start.resize(c.num_col, PMR_UNDEFINED);
      // The lifting's columns follow from a complete start of the model's.
      if (s.outer && complete) s.outer->approximation().complete(start);
      if (std::any_of(start.begin(), start.end(), [](double v) { return v < PMR_UNDEFINED; }))
        starts.push_back(std::move(start));
    }
  if (model_starts && kept_solution(s, c, x)) starts.push_back(std::move(x));
  if (!s.search_takes_solutions && starts.size() > 1) starts.resize(1);
  // The switches of semi-continuous columns follow from their values.
  for (std::vector<double>& start : starts) {
    start.resize(c.num_col, PMR_UNDEFINED);
    complete_switches(c, start);
  }
  for (size_t k = 0; k < starts.size(); ++k) {
    if (k > 0) {
      s.submissions.queue_solution(start_for_highs(s.highs, std::move(starts[k])));
      continue;
    }
    set_start(s.highs, starts[0]);
    const ParamValues& p = s.model.env().params;
    const std::vector<double>& x = starts[0];
    bool complete = std::all_of(x.begin(), x.end(), [](double v) { return v < PMR_UNDEFINED; });
    // A screened start counts once the callback has seen it, as any solution.
    if (single_objective && complete && !s.screens_solutions() &&
        is_feasible(s.data, x.data(), p.get_dbl(P_FeasibilityTol), p.get_dbl(P_IntFeasTol)))
      s.count_start({std::vector<double>(x.begin(), x.begin() + s.data.vars.size()),  // as every incumbent
                     objective_value(s.data, x.data(), 0), s.outer ? x : std::vector<double>()});
  }
}

// Starts HiGHS's next run from the best of `found` that keeps the lazy rows
// known so far (none: no start). A found point holds the user's columns
// only: the switches follow from their values, so that the start stays
// complete where the model has no other columns of the library's own.
void start_from_best(Session& s, const CompiledModel& c, const std::vector<Incumbent>& found, double tolerance) {
  const Incumbent* best = best_keeping(found, s.submissions.lazy_rows(0), c.sense, tolerance);
  if (!best) return;
  std::vector<double> start(best->x);
  start.resize(std::max<size_t>(c.num_col, start.size()), PMR_UNDEFINED);
  complete_switches(c, start);
  set_start(s.highs, std::move(start));
}

// The point of the best of `found` that keeps the lazy rows known so far (null: none).
const std::vector<double>* best_point(Session& s, const CompiledModel& c, const std::vector<Incumbent>& found,
                                      double tolerance) {
  const Incumbent* best = best_keeping(found, s.submissions.lazy_rows(0), c.sense, tolerance);
  return best ? &best->x : nullptr;
}

// How much worse than `reference` (HiGHS's optimum, or a point found before)
// another value at point x may be before it refutes that optimum: the gap,
// and the rounding of the two values, which come from sums in different
// orders (the library's own for a start) and so differ at an equal point.
double refutation_allowance(Session& s, const ParamValues& p, const std::vector<int>& objectives,
                            double reference, const std::vector<double>& x) {
  double allowance = std::max(p.get_dbl(P_MIPGapAbs), p.get_dbl(P_MIPGap) * std::fabs(reference));
  std::vector<double> answer;
  double terms = objective_terms(s.data, objectives, x.data());
  if (feasible_solution(s.highs, s.data.vars.size(), answer))
    terms = std::max(terms, objective_terms(s.data, objectives, answer.data()));
  return allowance + 2.0 * rounding_of(terms);
}

// HiGHS's optimum worse (beyond the gap) than a point of the model that the
// level's runs found proves nothing: its search cut that point off, as
// rounding in a model with values of 1e13 can make it do. The best point
// found is the answer, without a proof (SUBOPTIMAL) and without a bound.
void refute_worse_optimum(Session& s, const CompiledModel& c, const ParamValues& p, LevelOutcome& out) {
  if (!c.is_mip() || out.highs_status != kHighsModelStatusOptimal) return;
  const Incumbent* best = best_keeping(out.incumbents, s.submissions.lazy_rows(0), c.sense,
                                       p.get_dbl(P_FeasibilityTol));
  if (!best) return;
  double answer = Highs_getObjectiveValue(s.highs.get());
  double allowance = refutation_allowance(s, p, out.objectives, best->objective, best->x);
  if (!(c.sense * (answer - best->objective) > allowance)) return;
  s.message(cat("HiGHS's optimum ", answer, " is worse than a solution it found before, ", best->objective,
                ": that solution is the answer, without a proof\n"));
  out.highs_status = kHighsModelStatusUnknown;
  out.proved_bound = NAN;
  out.search_bound = c.sense > 0 ? -INFINITY : INFINITY;  // proves nothing
  s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
}

// The runs again with the user's rows scaled further down, after HiGHS
// dropped a better solution than its optimum (solve/row_scale.h).
constexpr int kMostRescales = 3;
// The runs again in better units after HiGHS's check refuted an answer.
constexpr int kMostBetterPasses = 2;

}  // namespace

double tighter_bound(double a, double b, int sense) {
  if (!std::isfinite(a)) return std::isfinite(b) ? b : NAN;
  if (!std::isfinite(b)) return a;
  return sense > 0 ? std::max(a, b) : std::min(a, b);
}

bool add_fresh_lazy_rows(Session& s) {
  std::vector<UserRow> fresh = fresh_lazy_rows(s);
  if (fresh.empty()) return false;
  add_lazy_rows(s, fresh);
  s.message(cat("Solving again with ", s.lazy_rows_in_model, " lazy constraints\n"));
  return true;
}

bool add_broken_lazy_rows(Session& s, const CompiledModel& c, const std::vector<Incumbent>& found, double tolerance) {
  std::vector<double> x;
  if (fresh_lazy_rows(s).empty() || !feasible_solution(s.highs, c.num_col, x) ||
      s.submissions.keeps_lazy_rows(x.data()))
    return false;
  add_fresh_lazy_rows(s);
  if (const Incumbent* start = best_keeping(found, s.submissions.lazy_rows(0), c.sense, tolerance))
    set_start(s.highs, start->x);
  return true;
}

bool answer_outside_model(Session& s) {
  std::vector<double> x;
  return s.refused_point() && feasible_solution(s.highs, s.data.vars.size(), x) && !s.model_point(x.data());
}

bool answer_kept(Session& s, const std::vector<Incumbent>& found) {
  std::vector<double> x;
  if (!feasible_solution(s.highs, s.data.vars.size(), x) || !s.submissions.keeps_lazy_rows(x.data())) return false;
  return std::any_of(found.begin(), found.end(), [&](const Incumbent& i) { return same_point(x.data(), i.x); });
}

const Incumbent* best_keeping(const std::vector<Incumbent>& found, const std::vector<UserRow>& rows, int sense,
                              double tolerance) {
  const Incumbent* best = nullptr;
  for (const Incumbent& i : found) {
    bool keeps = true;
    for (const UserRow& r : rows) keeps = keeps && r.violation(i.x.data()) <= tolerance;
    if (keeps && (!best || (sense > 0 ? i.objective < best->objective : i.objective > best->objective))) best = &i;
  }
  return best;
}

LevelOutcome solve_level(Session& s, const CompiledModel& c, const ParamValues& p, const std::vector<int>& objectives,
                         double seconds_left, bool single_objective, bool first_level, const QpRunStart* earlier) {
  double level_start = s.seconds(), nodes_before = s.nodes, iterations_before = s.iterations;
  // The integrality tolerance of the runs of a model with switches, the one
  // it was tightened from, and how far above the tightest it is.
  double switch_tolerance = 0.0, usual_tolerance = 0.0, switch_room = 1.0;
  // The tightest tolerance the user's rows were scaled for: a run at one no
  // tighter finds none left to scale, and the model is not read again.
  double rows_scaled_for = INFINITY;
  auto time_left = [&] { return seconds_left - (s.seconds() - level_start); };
  auto options = [&] {
    // A run after the level's first (lazy and cutting-plane rounds) has what
    // the earlier ones left of its node and iteration limits.
    ParamValues left = p;
    keep_within_limits_left(left, p, s.nodes - nodes_before, s.iterations - iterations_before);
    RunLimits limits = set_run_options(left, c, time_left(), s.highs);
    // The cutting-plane loop's MIP runs leave part of MIPGap to the
    // approximation of the objective below it.
    if (s.outer && c.is_mip()) {
      s.highs.set_double("mip_rel_gap", kOuterRunGapShare * p.get_dbl(P_MIPGap));
      s.highs.set_double("mip_abs_gap", kOuterRunGapShare * p.get_dbl(P_MIPGapAbs) / s.outer->objective_unit());
      // Nor can they split a switch that leans (solve/exact_indicators.h):
      // it holds its column's domain to the integrality tolerance times the
      // range's far end, which the tolerance keeps small where HiGHS allows.
      if (!c.switches.empty()) {
        double feasibility = p.get_dbl(P_FeasibilityTol), usual = std::min(p.get_dbl(P_IntFeasTol), feasibility);
        double big_m = std::max(c.indicator_big_m, largest_switch_end(s.highs, c));
        switch_tolerance = std::min(usual, switch_room * indicator_tolerance(usual, feasibility, big_m));
        s.highs.set_double("mip_feasibility_tolerance", switch_tolerance);
        usual_tolerance = usual;
      }
      s.outer->tighten_run_tolerances(s.highs);
    } else if (c.is_mip() && !c.switches.empty()) {
      // A switch within the integrality tolerance of 0 holds its column only
      // to the tolerance times its range's far end: kept within half the
      // near end, so that the column stays out of the range (where it could
      // reach the range, HiGHS's presolve and search answered a worse point
      // as optimal, or none).
      double usual = 0.0;
      s.highs.check(Highs_getDoubleOptionValue(s.highs.get(), "mip_feasibility_tolerance", &usual),
                    "Highs_getDoubleOptionValue");
      double gap = std::max(kFinestIntegralityTolerance, switch_room * switch_gap_tolerance(s.highs, c));
      switch_tolerance = std::min(usual, gap);
      usual_tolerance = usual;
      s.highs.set_double("mip_feasibility_tolerance", switch_tolerance);
      // HiGHS holds the rows to that tolerance too: those whose rounding
      // passes it reach HiGHS scaled down (solve/row_scale.h).
      if (switch_tolerance < std::min(usual, rows_scaled_for)) {
        rows_scaled_for = switch_tolerance;
        if (scale_rows_to_tolerance(s.highs, c.model_row, switch_tolerance)) s.rows_rescaled = true;
      }
    }
    if (!first_level) {  // these concern the model's objective, or its highest priority
      limits.best_bound_stop = limits.cutoff = PMR_INFINITY;
      limits.best_objective_stop = -PMR_INFINITY;
    }
    return limits;
  };
  release_held_columns(s, c);
  s.start_count();
  LevelOutcome out;
  out.objectives = objectives;
  out.limits = options();
  if (c.is_mip() && s.has_callback()) {
    root_rounds(s, c, p.get_int(P_Method), objectives, out);
    // HiGHS would take the relaxation's fractional point as a start to repair.
    s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
    out.limits = options();
  }
  OuterLoop* outer = s.outer;
  if (outer && !c.is_mip()) {
    out.highs_status = outer->solve_continuous(s, c, options, objectives, out.approximation);
    out.objective_scale = 1.0 / outer->objective_unit();  // HiGHS's duals are in its unit
    out.stop = s.stop_reason();
    return out;
  }
  std::optional<ScaledQp> scaled;
  std::optional<QpSecondWay> qp;
  std::optional<RowsBeside> beside;  // after qp: it ends before the runs it serves
  // The level's answer, where the check beside found no point: INFEASIBLE.
  auto rows_end = [&](int status) { return beside ? rows_beside_end(s, *beside, out, status) : status; };
  if (c.is_qp() && !c.is_mip() && !outer) {
    // The steps before the solvers read, scale and copy the whole QP and
    // heed no stop on the way (seconds on a large one): none is begun once
    // the time is out or a stop has come.
    auto step_stopped = [&] {
      return s.stop_before_step() ? kHighsModelStatusInterrupt
             : time_left() <= 0.0 ? kHighsModelStatusTimeLimit
                                  : kHighsModelStatusUnknown;
    };
    if (int stopped = step_stopped(); stopped != kHighsModelStatusUnknown) {
      out.highs_status = stopped;
      out.stop = s.stop_reason();
      return out;
    }
    scaled.emplace(s, c);  // in units in which HiGHS keeps Q whole
    // HiGHS's QP solver may not end on (or call optimal) a QP without an optimum.
    if (earlier && !QpSecondWay::starts_from(*earlier, scaled->form())) earlier = nullptr;
    qp.emplace(s, *scaled, options, objectives, earlier != nullptr);
    // A large QP's rows and bounds are checked beside its runs (the earlier
    // level's answer keeps them).
    if (!earlier && RowsBeside::suits(scaled->form(), p.get_int(P_Threads), p.get_dbl(P_IterationLimit))) {
      beside.emplace(s, scaled->form(), time_left(), p.get_dbl(P_FeasibilityTol), p.get_dbl(P_OptimalityTol));
      qp->rows_checked_beside();
    }
    int settled = step_stopped();
    // The earlier level's answer keeps the rows: no run of them alone is needed.
    if (settled == kHighsModelStatusUnknown)
      settled = settle_before_run(s, c, scaled->form(), options, objectives,
                                  !beside && !qp->piqp_first() && !earlier);
    if (settled != kHighsModelStatusUnknown) {
      out.highs_status = rows_end(scaled->settle(s, settled, out, options, objectives));
      out.stop = s.stop_reason();
      return out;
    }
    if (qp->piqp_before_highs()) {
      // Again where the phase one above ran and told nothing, or where the
      // proximal runs went before PIQP after all.
      // On a large QP, the first phase one follows PIQP (qp/again.h), and
      // gets as long as one again.
      bool before = !qp->piqp_first() || RowsBeside::large(scaled->form());
      bool waits = beside.has_value();  // for the check beside, which has no budget to run out of
      qp->phase_one_after_piqp([&, before, waits](double seconds, bool* spent) {
        return settle_rows_alone(s, c, scaled->form(), options, objectives,
                                 !waits && (before || qp->piqp_put_off()), seconds, spent);
      });
    }
    if (std::optional<int> first = qp->first_run(out)) {
      // ProxQP's answer, held apart, in the QP's own units.
      out.highs_status = rows_end(scaled->settle(s, *first, out, options, objectives));
      out.stop = s.stop_reason();
      return out;
    }
    scaled->give_to_highs(s);
    out.limits = options();  // what the check and a first run left of the limits
    qp->cap_run();
    if (earlier) qp->start_from(*earlier, level_start);
  }
  if (outer) outer->relaxation_rounds(s, c, options, objectives);
  if (c.is_mip()) give_starts(s, c, first_level, single_objective);
  double tolerance = p.get_dbl(P_FeasibilityTol);
  bool ran_again = false;
  int rescaled = 0, better_passes = 0;
  // How much worse than a dropped solution an optimum may be.
  auto gap_allowed = [&] {
    return std::max(p.get_dbl(P_MIPGapAbs), p.get_dbl(P_MIPGap) * std::fabs(Highs_getObjectiveValue(s.highs.get())));
  };
  for (;;) {
    // SolutionLimit counts the solutions of all the level's runs.
    RunLimits limits = out.limits;
    limits.solution_limit -= out.solutions_in_run;
    out.highs_status = run_model(s, c, p, limits, objectives, time_left());
    if (qp) out.highs_status = qp->after_run(out.highs_status, out);
    out.stop = s.stop_reason();
    out.nodes_in_run = s.nodes_in_run();
    out.proved_bound = tighter_bound(out.proved_bound, s.bound_in_run(), c.sense);
    out.solutions_in_run += s.solutions_in_run();
    for (Incumbent& i : s.take_incumbents()) out.incumbents.push_back(std::move(i));
    if (!c.is_mip()) break;
    // HiGHS calls its own answer an error where its postsolve misses the
    // tightened tolerance: the run goes again with one ten times looser.
    if (out.highs_status == kHighsModelStatusSolveError && out.stop == StopReason::None &&
        switch_tolerance < usual_tolerance) {
      switch_room *= 10.0;
      s.message(cat("HiGHS missed an integrality tolerance of ", switch_tolerance, ": solving again with ",
                    std::min(usual_tolerance, 10.0 * switch_tolerance), "\n"));
      out.limits = options();
      // From the best point of the model found so far: the run starts
      // afresh, and its search may not find that point again.
      start_from_best(s, c, out.incumbents, tolerance);
      continue;
    }
    // HiGHS dropped a solution better than its optimum, its rows missing the
    // tightened tolerance by their rounding alone, and answered a worse one
    // as optimal: the run goes again from the best point found, with the
    // user's rows scaled down to that tolerance where some are left to
    // scale, else at a tolerance ten times looser; where neither is left,
    // the optimum is not proved (the best point found stands, without a
    // bound).
    double dropped = s.dropped_in_run();
    if (out.highs_status == kHighsModelStatusOptimal && out.stop == StopReason::None && !std::isnan(dropped) &&
        switch_tolerance < usual_tolerance) {
      double answer = Highs_getObjectiveValue(s.highs.get());
      double allowance = std::max(p.get_dbl(P_MIPGapAbs), p.get_dbl(P_MIPGap) * std::fabs(answer));
      if (c.sense * (answer - dropped) > allowance) {
        std::string why = cat("HiGHS dropped a solution of objective ", dropped, ", better than its optimum ", answer,
                              ", its rows' rounding past its tolerance ", switch_tolerance);
        if (rescaled < kMostRescales && scale_rows_to_tolerance(s.highs, c.model_row, switch_tolerance)) {
          ++rescaled;
          s.rows_rescaled = true;
          s.message(cat(why, ": solving again with those rows scaled down\n"));
        } else if (switch_room * switch_tolerance < usual_tolerance) {
          s.message(cat(why, ": solving again with a tolerance of ", std::min(usual_tolerance, 10.0 * switch_tolerance),
                        "\n"));
          switch_room *= 10.0;
        } else if (better_passes < kMostBetterPasses &&
                   pass_in_better_units(s, c, best_point(s, c, out.incumbents, tolerance))) {
          ++better_passes;
          s.message(cat(why, ": solving again in units of the model's values\n"));
        } else {
          s.message(cat(why, ": its optimum is not proved\n"));
          out.highs_status = kHighsModelStatusUnknown;
          out.proved_bound = NAN;
          out.search_bound = c.sense > 0 ? -INFINITY : INFINITY;
          s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
          break;
        }
        out.limits = options();
        start_from_best(s, c, out.incumbents, tolerance);
        continue;
      }
    }
    // An answer that HiGHS's own check refuted goes again in better units,
    // else is not proved (solve/refuted_runs.h).
    if (out.stop == StopReason::None && run_refuted(s, out.highs_status, c.sense, gap_allowed())) {
      bool infeasible = out.highs_status == kHighsModelStatusInfeasible;
      std::string why = infeasible ? std::string("HiGHS dropped the solutions it found and answered infeasible")
                                   : cat("HiGHS's own check refutes its optimum ",
                                         Highs_getObjectiveValue(s.highs.get()));
      if (better_passes < kMostBetterPasses &&
          pass_in_better_units(s, c, best_point(s, c, out.incumbents, tolerance))) {
        ++better_passes;
        s.message(cat(why, ": solving again in units of the model's values\n"));
        out.limits = options();
        start_from_best(s, c, out.incumbents, tolerance);
        continue;
      }
      s.message(cat(why, ": its answer is not proved\n"));
      out.highs_status = unproved_answer(s, c, out.highs_status, options, objectives);
      if (out.highs_status == kHighsModelStatusUnknown) {
        out.proved_bound = NAN;
        out.search_bound = c.sense > 0 ? -INFINITY : INFINITY;
      }
    }
    // An optimum HiGHS found by pruning with a point outside the model that
    // a start led it to proves nothing: it runs once more, from the best
    // solution found instead. (A run stopped short of an optimum answers
    // with that solution: see collect_results.)
    if (!ran_again && out.highs_status == kHighsModelStatusOptimal && answer_outside_model(s)) {
      ran_again = true;
      s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
      start_from_best(s, c, out.incumbents, tolerance);
      s.message("A start led HiGHS to a point outside the model: solving again without that start\n");
      out.limits = options();
      continue;
    }
    // Lazy constraints: when the answer breaks one that the callback gave,
    // the collected rows join the model and the MIP is solved again.
    // (The cutting-plane loop adds them itself.)
    bool lazy_again = !outer && s.submissions.lazy_allowed() && out.stop == StopReason::None &&
                      out.solutions_in_run < out.limits.solution_limit &&
                      add_broken_lazy_rows(s, c, out.incumbents, tolerance);
    if (lazy_again) leave_out_search_heuristics(s.highs);
    // The outer approximation's cuts at the answer, in the same loop.
    bool cuts_again = !lazy_again && outer && outer->after_mip_run(s, c, options, out);
    // A semi-continuous column at a bound of the library's own may need a
    // larger one (not where the cutting-plane loop stopped at a limit).
    Verdict verdict = out.approximation.verdict;
    bool bounds_again = !lazy_again && !cuts_again && out.stop == StopReason::None &&
                        (!outer || (verdict != Verdict::Limit && verdict != Verdict::Stopped)) &&
                        raise_reached_bounds(s, c, out.highs_status, options, objectives);
    if (!lazy_again && !cuts_again && !bounds_again) break;
    // The runs so far solved the model within the bounds that now grow: what
    // they proved bounds that model only.
    if (bounds_again && outer) outer->forget_bound();
    out.limits = options();
  }
  // Stopped before the lazy rows that cut off HiGHS's answer could join the
  // model, the run proved nothing.
  if (c.is_mip() && s.screens_solutions() && out.highs_status == kHighsModelStatusOptimal &&
      out.stop != StopReason::None && !answer_kept(s, out.incumbents))
    out.highs_status = kHighsModelStatusInterrupt;
  // "Infeasible" and "unbounded" stand with a proof only, and a MIP's
  // "optimal" where no direction proves it unbounded; lazy constraints from
  // a callback take part in no proof (their rows may come later), and an
  // outer approximation's cuts in none at all.
  if (!outer) {
    bool lazy = s.submissions.lazy_allowed();
    out.highs_status = lazy ? settle_optimum(s, c, out.highs_status, options, objectives)
                            : settle_answer(s, c, out.highs_status, options, objectives);
    out.stop = s.stop_reason();
    for (Incumbent& i : s.take_incumbents()) out.incumbents.push_back(std::move(i));
    refute_worse_optimum(s, c, p, out);
  }
  if (qp) {
    out.highs_status = qp->after_settle(out.highs_status, out);
    // Every optimum proved, whichever run gave it; the results in the QP's own units.
    out.highs_status = rows_end(scaled->settle(s, out.highs_status, out, options, objectives));
    out.stop = s.stop_reason();
  }
  // Kept as it is for models whose points the run without objective cannot
  // judge: lazy constraints come from a callback it does not show points to,
  // an outer approximation's point may break the quadratic constraints, and a
  // quadratic objective stays in HiGHS's model. With dual reductions on,
  // HiGHS also leaves "infeasible or unbounded" on models that a feasible
  // point shows unbounded: those are told so, an infeasible one keeps the
  // answer that dual reductions allow.
  if (out.highs_status == kHighsModelStatusUnboundedOrInfeasible && !outer && !c.is_qp() &&
      !s.submissions.lazy_allowed()) {
    int told = tell_infeasible_from_unbounded(s, c, options, objectives);
    if (p.get_int(P_DualReductions) == 0 || told == kHighsModelStatusUnbounded) out.highs_status = told;
  }
  hold_indicators(s, c, p, objectives, options, time_left, out);
  return out;
}

}  // namespace pelmora::solve
