#include "solve/settle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "qp/rows_beside.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_options.h"
#include "solve/proofs.h"
#include "solve/refuted_runs.h"
#include "solve/run_aside.h"
#include "solve/violation_form.h"

namespace pelmora::solve {
namespace {

bool open_answer(int status) {
  return status == kHighsModelStatusInfeasible || status == kHighsModelStatusUnbounded ||
         status == kHighsModelStatusUnboundedOrInfeasible;
}

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusInterrupt ||
         status == kHighsModelStatusIterationLimit;
}

// Whether the last run of `highs` was without presolve.
bool without_presolve(const HighsInstance& highs) {
  char value[kHighsMaximumStringLength] = {};
  return Highs_getStringOptionValue(highs.get(), "presolve", value) == kHighsStatusOk && std::string(value) == "off";
}

// The nodes of a MIP's search without presolve that checks an answer.
constexpr double kBudgetNodes = 1000;
// A QP's phase one gets at most this many seconds: the dual simplex method
// without presolve took over 30 s on a feasible QP of a 100 x 100 grid's
// equations, and proves most infeasible QPs so in hundredths of a second.
// A phase one again, after one that ran out of its budget and after the
// solvers that went first found nothing, gets twice as long as the solve
// has run where that is longer: it took 2.2 s on an infeasible QP of 6,000
// columns and 3,000 rows, on which PIQP then ran to the time limit.
// (Within a shorter time left, the phase one's stop at the limit ends the solve.)
constexpr double kPhaseOneSeconds = 1.0, kAgainShare = 2.0;

// What a look for a proof found: `status` when it holds, the status of a
// run that stopped on the way, or unknown.
constexpr int kUnproved = kHighsModelStatusUnknown;

class Prover {
 public:
  Prover(Session& s, const CompiledModel& c, const std::function<RunLimits()>& options,
         const std::vector<int>& objectives)
      : s_(s), c_(c), linear_(!c.is_mip() && !c.is_qp()), mip_(c.is_mip()), options_(options),
        objectives_(objectives) {
    const ParamValues& p = s.model.env().params;
    tolerance_ = p.get_dbl(P_FeasibilityTol);
    integrality_tolerance_ = p.get_dbl(P_IntFeasTol);
  }

  // `status` when its proof holds; with `partly`, "infeasible or unbounded"
  // for "unbounded" when only the direction holds.
  int check(int status, bool partly) {
    stop_ = 0;
    LinearForm f = held();
    switch (status) {
      case kHighsModelStatusInfeasible:
        if (infeasible(f)) return status;
        break;
      case kHighsModelStatusUnbounded: {
        bool point = feasible_point(f);  // read before a run on another instance
        if (direction(f)) {
          // HiGHS's run for its ray may end in an error and leave no point
          // (an LP with sides of 1e10): the rows solved alone give one.
          if (point || (!stop_ && rows_alone(f) == kHighsModelStatusOptimal)) return status;
          if (partly) return kHighsModelStatusUnboundedOrInfeasible;
        }
        break;
      }
      default:
        if (direction(f) || (!stop_ && infeasible(f))) return status;
    }
    return stop_ ? stop_ : kUnproved;
  }

  // The status of a run of the last look that stopped (at a limit, or
  // interrupted), 0 when none did.
  int stop_status() const { return stop_; }

  // Whether HiGHS's last run left a point that keeps the model.
  bool has_point() { return feasible_point(held()); }

  // Whether HiGHS's optimum is a point from which the objective falls
  // without end (HiGHS's MIP search and QP solver may miss that).
  bool unbounded_from_optimum() {
    stop_ = 0;
    LinearForm f = held();
    return feasible_point(f) && direction(f);
  }

  // A continuous model `model` before its run: unbounded with a direction
  // and a point of its rows and bounds, infeasible where no point keeps
  // them, the status of a run on the way that stopped, else unknown.
  int before_run(const LinearForm& model, bool phase_one) {
    stop_ = 0;
    LinearForm relaxed;
    const LinearForm& f = relaxation(model, relaxed);
    // A limit or a stop reached on the way ends the solve before the solvers
    // set out (neither heeds one within its first steps).
    if (!direction(f)) {
      if (stop_ || mip_) return stop_ ? stop_ : kUnproved;
      return phase_one ? rows_within_budget(f) : kUnproved;
    }
    if (stop_) return stop_;
    int rows = rows_alone(f);
    if (rows == kHighsModelStatusOptimal) return kHighsModelStatusUnbounded;
    return rows == kUnproved && stop_ ? stop_ : rows;
  }

  int phase_one(const LinearForm& model, bool again, double seconds, bool* spent) {
    stop_ = 0;
    LinearForm relaxed;
    return rows_within_budget(relaxation(model, relaxed), true, again, seconds, spent);
  }

 private:
  // The model HiGHS holds, less the library's own bounds of semi-continuous
  // columns: a relaxation of the user's model, on which the proofs hold for it.
  LinearForm held() {
    LinearForm f = model_form(s_.highs);
    drop_own_bounds(c_, f);
    return f;
  }

  // `model` without the library's own bounds: a copy (of a Q that may be
  // large) in `relaxed` only where they go.
  const LinearForm& relaxation(const LinearForm& model, LinearForm& relaxed) {
    if (!holds_own_bounds(c_, model)) return model;
    relaxed = model;
    drop_own_bounds(c_, relaxed);
    return relaxed;
  }

  // A phase one: the QP solvers take far longer than the simplex method to
  // find that no point keeps the rows and bounds, and prove nothing by it.
  // Where it takes longer than its budget, they run.
  // `point_too`: optimal where a point keeps the rows and bounds; `again`:
  // after a phase one that ran out of its budget; `seconds`, where positive
  // (and not `again`), the budget instead; `spent` (where given): whether the
  // run ran out of that.
  int rows_within_budget(const LinearForm& f, bool point_too = false, bool again = false, double seconds = 0.0,
                         bool* spent = nullptr) {
    double budget = again           ? std::max(kPhaseOneSeconds, kAgainShare * s_.seconds())
                    : seconds > 0.0 ? seconds
                                    : kPhaseOneSeconds;
    budget_end_ = s_.seconds() + budget;
    budget_spent_ = false;
    int rows = rows_alone(f);
    budget_end_ = INFINITY;
    if (spent) *spent = !again && seconds > 0.0 && budget_spent_ && rows == kUnproved;
    if (budget_spent_) stop_ = 0;
    if (point_too && rows == kHighsModelStatusOptimal) return rows;
    return rows == kHighsModelStatusInfeasible ? rows : stop_ ? stop_ : kUnproved;
  }

  bool infeasible(const LinearForm& f) {
    std::vector<double> y;
    if (crossed_bounds(f, tolerance_) || constant_row_farkas(f, tolerance_, y)) return true;
    // HiGHS's multipliers where its run left them, else a phase one's.
    if (linear_ && highs_farkas(s_.highs, f, y, false) && farkas_holds(f, y)) return true;
    return rows_alone(f) == kHighsModelStatusInfeasible;
  }

  // The rows and bounds of `f`'s relaxation alone: infeasible on Farkas
  // multipliers that hold, optimal on a point that keeps `f`, else unknown.
  // First as a phase one (solve/violation_form.h); where that ends with
  // neither (its interior point method stalled on a MIP with bounds of
  // 1e14), solved without objective by the dual simplex method, whose ray
  // HiGHS gives.
  int rows_alone(const LinearForm& f) {
    if (crossed_bounds(f, tolerance_)) return kHighsModelStatusInfeasible;
    if (s_.rows_beside && s_.rows_beside->checks(f)) return rows_beside(f);
    int found = kUnproved;
    run_on(violation_form(f), [&](HighsInstance& h, int status) {
      std::vector<double> y, x;
      if (status != kHighsModelStatusOptimal) return false;
      if (violation_multipliers(h, f, y) && farkas_holds(f, y)) found = kHighsModelStatusInfeasible;
      else if (violation_point(h, f, x) && keeps_model(f, x, tolerance_, integrality_tolerance_))
        found = kHighsModelStatusOptimal;
      return found != kUnproved;
    }, AsideRun::PhaseOne);
    if (found != kUnproved || stop_ || budget_spent_) return found;
    // Without the Hessian, which the run would not take.
    run_on(rows_form(f), [&](HighsInstance& h, int status) {
      std::vector<double> y;
      if (status == kHighsModelStatusInfeasible && highs_farkas(h, f, y, true) && farkas_holds(f, y))
        found = kHighsModelStatusInfeasible;
      else if (status == kHighsModelStatusOptimal && feasible_point(f))
        found = kHighsModelStatusOptimal;
      return found != kUnproved;
    });
    return found;
  }

  // rows_alone's answer from the check beside the QP's solvers (qp/rows_beside.h),
  // waited for within the budget and the time limit; nothing where it ended without one.
  int rows_beside(const LinearForm& f) {
    RowsBeside& rows = *s_.rows_beside;
    double budget = std::min(budget_end_ - s_.seconds(), s_.seconds_to_limit());
    RowsBeside::Found found = rows.wait(budget, [&] { return s_.stop_between_slices(); });
    std::vector<double> answer;
    if (found == RowsBeside::Found::NoPoint && farkas_holds(f, answer = rows.multipliers()))
      return kHighsModelStatusInfeasible;
    if (found == RowsBeside::Found::Point && keeps_model(f, rows.point(), tolerance_, integrality_tolerance_))
      return kHighsModelStatusOptimal;
    if (rows.ended()) return kUnproved;
    if (s_.stop_reason() != StopReason::None) stop_ = kHighsModelStatusInterrupt;
    else if (s_.seconds_to_limit() <= 0.0) stop_ = kHighsModelStatusTimeLimit;
    else budget_spent_ = true;
    return kUnproved;
  }

  // Whether the multipliers `y` prove `f` infeasible; the session keeps them then.
  bool farkas_holds(const LinearForm& f, std::vector<double>& y) {
    double proof = 0.0;
    if (!check_farkas(f, y, proof)) return false;
    s_.farkas = std::move(y);
    return true;
  }

  bool direction(const LinearForm& f) {
    std::vector<double> d;
    if ((free_column_ray(f, d) && check_ray(f, d)) || (linear_ && highs_ray(s_.highs, f, d) && check_ray(f, d))) {
      s_.ray = std::move(d);
      return true;
    }
    // Without a column that can move the objective towards a missing bound
    // there is nothing to solve. (HiGHS's ray of an LP may break a row where
    // its values reach 1e10: a direction of the library's own is sought then.)
    if (!may_improve_without_end(f)) return false;
    s_.message("Solving for a direction along which the objective improves without end\n");
    std::vector<int> columns;  // of f, one per column of the model solved
    std::vector<double> units;  // of f's columns, where each has its own
    auto read = [&](HighsInstance& h, int status) {
      if (status != kHighsModelStatusOptimal || Highs_getObjectiveValue(h.get()) * f.sense >= 0.0) return false;
      std::vector<double> moves(Highs_getNumCol(h.get()) + 1, 0.0);
      if (Highs_getSolution(h.get(), moves.data(), nullptr, nullptr, nullptr) == kHighsStatusError) return false;
      d.assign(f.num_col(), 0.0);
      for (size_t k = 0; k < columns.size(); ++k)
        d[columns[k]] = moves[k] * (units.empty() ? 1.0 : units[columns[k]]);
      return check_ray(f, d);
    };
    run_on(direction_form(f, columns), read);
    // Costs of 3e7 and 0.02 in one unit leave the small ones below HiGHS's
    // tolerance, and a gain along them unseen: each column in a unit of its
    // cost then.
    if (!proved_ && stop_ == 0 && costs_far_apart(f, columns)) run_on(direction_form(f, columns, &units), read);
    if (proved_) s_.ray = std::move(d);
    return proved_;
  }

  // Whether the last run on s_.highs left a point that keeps `f`.
  bool feasible_point(const LinearForm& f) {
    int status = 0;
    void* h = s_.highs.get();
    if (Highs_getIntInfoValue(h, "primal_solution_status", &status) != kHighsStatusOk ||
        status != kHighsSolutionStatusFeasible)
      return false;
    std::vector<double> x(f.num_col() + 1);
    if (Highs_getSolution(h, x.data(), nullptr, nullptr, nullptr) == kHighsStatusError) return false;
    x.resize(f.num_col());
    s_.highs.units.to_model(x);
    return keeps_model(f, x, tolerance_, integrality_tolerance_);
  }

  // Solves `form` beside the run (solve/run_aside.h); proved_ is what `read`
  // (given that instance and its status) says.
  // A run stopped at budget_end_ (the session's seconds) is no stop of the
  // solve's: budget_spent_ tells; nor is a phase one's stop at its own cap of
  // iterations (solve/run_aside.h).
  template <class Read>
  void run_on(const LinearForm& form, Read&& read, AsideRun how = AsideRun::DualSimplex) {
    proved_ = false;
    bool capped = false, own_cap = false;
    std::function<RunLimits()> options = [&] {
      RunLimits limits = options_();
      double left = INFINITY, budget = std::max(0.0, budget_end_ - s_.seconds());
      s_.highs.check(Highs_getDoubleOptionValue(s_.highs.get(), "time_limit", &left), "Highs_getDoubleOptionValue");
      capped = budget < left;
      if (capped) s_.highs.set_double("time_limit", budget);
      return limits;
    };
    int status = run_aside(s_, form, options, objectives_, mip_, [&](HighsInstance& h, int run_status) {
      if (!stopped(run_status)) proved_ = read(h, run_status);
      own_cap = how == AsideRun::PhaseOne && run_status == kHighsModelStatusIterationLimit && at_phase_one_cap(h);
    }, how);
    budget_spent_ = capped && status == kHighsModelStatusTimeLimit;
    if (stopped(status) && !own_cap) stop_ = status;
  }

  Session& s_;
  const CompiledModel& c_;
  bool linear_, mip_;
  const std::function<RunLimits()>& options_;
  const std::vector<int>& objectives_;
  double tolerance_ = 0.0, integrality_tolerance_ = 0.0;
  bool proved_ = false;
  int stop_ = 0;
  double budget_end_ = INFINITY;
  bool budget_spent_ = false;
};

// An answer left unknown: SUBOPTIMAL with HiGHS's point where it keeps the
// model, else NUMERIC without one (HiGHS may call a point feasible that is not).
int unproved(Session& s, Prover& prover) {
  if (!prover.has_point()) s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
  return kUnproved;
}

// The last look for a proof, where a direction alone proves "infeasible or unbounded".
int last_check(Session& s, Prover& prover, int status) {
  int settled = prover.check(status, true);
  return settled == kUnproved ? unproved(s, prover) : settled;
}

}  // namespace

int settle_optimum(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                   const std::vector<int>& objectives) {
  // HiGHS's "unbounded" of a MIP holds for the rows it has: lazy constraints
  // still to come may bound the model.
  if (status == kHighsModelStatusUnbounded && c.is_mip() && s.submissions.lazy_allowed() && !s.known_bounded) {
    s.message("Unboundedness is not proved: the lazy constraints to come may bound the model\n");
    return kUnproved;
  }
  if (status != kHighsModelStatusOptimal || !c.is_mip() || s.known_bounded) return status;
  Prover prover(s, c, options, objectives);
  if (!prover.unbounded_from_optimum()) return prover.stop_status() ? prover.stop_status() : status;
  if (!s.submissions.lazy_allowed()) return kHighsModelStatusUnbounded;
  s.message("The optimum is not proved: a direction of the model without the lazy constraints to come improves it\n");
  return kUnproved;
}

bool infeasibility_proved(Session& s, const CompiledModel& c, const std::function<RunLimits()>& options,
                          const std::vector<int>& objectives) {
  return Prover(s, c, options, objectives).check(kHighsModelStatusInfeasible, false) == kHighsModelStatusInfeasible;
}

int settle_before_run(Session& s, const CompiledModel& c, const LinearForm& qp,
                      const std::function<RunLimits()>& options, const std::vector<int>& objectives,
                      bool phase_one) {
  return Prover(s, c, options, objectives).before_run(qp, phase_one);
}

int settle_rows_alone(Session& s, const CompiledModel& c, const LinearForm& qp,
                      const std::function<RunLimits()>& options, const std::vector<int>& objectives, bool again,
                      double seconds, bool* spent) {
  return Prover(s, c, options, objectives).phase_one(qp, again, seconds, spent);
}

int settle_answer(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                  const std::vector<int>& objectives) {
  if (status == kHighsModelStatusOptimal) return settle_optimum(s, c, status, options, objectives);
  if (!open_answer(status)) return status;
  Prover prover(s, c, options, objectives);
  int checked = prover.check(status, false);
  if (checked != kUnproved) return checked;
  bool linear = !c.is_mip() && !c.is_qp();
  // Without presolve already, HiGHS's search of a MIP is the proof of "no
  // feasible point", and a MIP's or a QP's run again would be the same.
  if (!linear && without_presolve(s.highs)) {
    if (c.is_mip() && status != kHighsModelStatusUnbounded) return status;
    return last_check(s, prover, status);
  }
  s.message("No proof of the answer holds: solving again without presolve\n");
  // On a copy of the model, which replaces HiGHS's instance where its answer
  // stands; `copy` holds the first answer meanwhile.
  HighsInstance copy;
  set_log_options(copy);
  // A MIP's search in units of its values (solve/highs_units.h) answered
  // infeasible where a point with an integer column of 1e12 kept the model:
  // the search again goes in the model's own units.
  if (!(c.is_mip() && status == kHighsModelStatusInfeasible)) copy.units = s.highs.units;
  pass_form(model_form(s.highs), copy, true);
  s.adopt(copy);
  RunLimits limits = options();
  s.highs.set_string("presolve", "off");
  // A QP runs as its first run did (solve/scaled_qp.h: without HiGHS's regularisation).
  double regularisation = 0.0;
  copy.check(Highs_getDoubleOptionValue(copy.get(), "qp_regularization_value", &regularisation),
             "Highs_getDoubleOptionValue");
  s.highs.set_double("qp_regularization_value", regularisation);
  // A MIP's search or a QP's run without presolve may take far longer than
  // with it (or, on HiGHS's QP solver, not end): it gets the time the solve
  // took so far (1 second at least) and kBudgetNodes nodes.
  double time_left = 0.0, budget = std::max(1.0, s.seconds());
  Highs_getDoubleOptionValue(s.highs.get(), "time_limit", &time_left);
  bool time_budget = !linear && budget < time_left;
  bool node_budget = c.is_mip() && kBudgetNodes < limits.node_limit;
  if (linear) set_method(1, s.highs);
  if (time_budget) s.highs.set_double("time_limit", budget);
  if (node_budget) s.highs.set_int("mip_max_nodes", static_cast<int>(kBudgetNodes));
  int again = s.run(limits, objectives, c.is_mip());
  // A stop at the budget is the check's own and never the answer; a stop at
  // a limit of the user's ends the solve with that limit's status. HiGHS's
  // "solution limit" is its node limit, the budget's where that is set,
  // though its node count may stay below it.
  bool spent = (time_budget && again == kHighsModelStatusTimeLimit) ||
               (node_budget && again == kHighsModelStatusSolutionLimit);
  if (spent) {
    // Undecided within the budget: an infeasibility that no point refutes
    // stands as HiGHS's search found it.
    if (c.is_mip() && status != kHighsModelStatusUnbounded && !prover.has_point()) {
      s.adopt(copy);
      return status;
    }
    return unproved(s, prover);
  }
  if (again == kHighsModelStatusOptimal && !linear && prover.unbounded_from_optimum())
    return kHighsModelStatusUnbounded;
  // A search that dropped the solutions it found (its own check refuting
  // them) proves no infeasibility.
  bool refuted = c.is_mip() && again == kHighsModelStatusInfeasible && search_refuted(s);
  if (!open_answer(again) || (c.is_mip() && again == kHighsModelStatusInfeasible && !refuted)) return again;
  return last_check(s, prover, again);
}

}  // namespace pelmora::solve
