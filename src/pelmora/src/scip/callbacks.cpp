/*
 * Turns what SCIP's plugins report into calls of the user, and holds the counts, the best
 * objective and the points seen that they share. For each SCIP instance include() comes first,
 * then attach(), then begin_run() before each run. From there candidates go through screen(),
 * stored solutions through stored() and other events through progress(); what these report ends in
 * call(), which also heeds requests to stop. Two counters follow the lazy rows, one for the
 * original problem and one for the run's transformed problem.
 */
#include "scip/callbacks.h"

#include <algorithm>
#include <cmath>

#include "callback/what_codes.h"
#include "core/errors.h"
#include "scip/results.h"

namespace pelmora::scip {
namespace {

// POLLING comes at most this often.
constexpr double kPollingSeconds = 0.05;

// Both ends are included; the test relies on SCIP numbering its stages in the order of a solve.
bool in_stage(ScipSession& s, int first, int last) {
  int stage = s.api.SCIPgetStage(s.get());
  return stage >= first && stage <= last;
}

}  // namespace

// SCIP gets kOkay even after a failure, so a plugin sets its *result before body() runs: whatever
// stands there when the exception comes is what SCIP reads.
Retcode guarded(ScipSession& s, const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& f) {
    s.keep_failure(f);
  } catch (const std::exception& e) {
    s.keep_failure(Failure(PMR_ERROR_INTERNAL, cat("Internal error in a callback from SCIP: ", e.what())));
  }
  return kOkay;
}

UserCallbacks::UserCallbacks(solve::Session& host, const ModelData& d)
    : host_(host), data_(d), screens_(host.screens_solutions()), best_(d.sense > 0 ? PMR_INFINITY : -PMR_INFINITY) {}

void UserCallbacks::include(ScipSession& s) {
  // Another SCIP instance (another attempt of the solve): the lazy rows
  // join its model afresh.
  session_ = &s;
  model_ = nullptr;
  handler_ = nullptr;
  lazy_in_original_ = lazy_in_run_ = 0;
  if (!host_.has_callback()) return;
  handler_ = include_screening(s, *this);
  include_progress(s, *this);
  include_given_solutions(s, *this);
  if (!screens_) return;
  // SCIP's dual reductions (and with them its symmetry handling) may fix a
  // variable against rows it does not know yet: lazy rows still to come.
  for (const char* name : {"misc/allowstrongdualreds", "misc/allowweakdualreds"})
    s.check(s.api.SCIPsetBoolParam(s.get(), name, kFalse), "SCIPsetBoolParam");
}

void UserCallbacks::go_on_from(std::vector<std::vector<double>> counted, double best) {
  count_ = static_cast<int>(counted.size());
  if (!std::isnan(best)) best_ = best;
  // Copied before the next line moves `counted` away.
  shown_ = counted;
  counted_ = std::move(counted);
}

void UserCallbacks::begin_run(Run run, bool new_level, int solution_limit) {
  run_ = std::move(run);
  count_in_run_ = 0;
  solution_limit_ = solution_limit;
  objectives_stopped_ = host_.submissions.any_stopped(run_.objectives);
  // A negative time makes the next progress() report MIP at once, whatever DisplayInterval says.
  last_mip_ = -1.0;
  if (new_level) {
    count_ = 0;
    best_ = data_.sense > 0 ? PMR_INFINITY : -PMR_INFINITY;
    shown_.clear();
    counted_.clear();
  }
  if (!screens_) return;
  // The lazy rows given so far join the original problem, which every run
  // solves (those added during a run belong to its transformed problem).
  for (const callback::UserRow& row : host_.submissions.lazy_rows(lazy_in_original_))
    add_row(*session_, *model_, row.index, row.value, row.lower, row.upper, "lazy");
  // With 3 rows known here both counters become 3. If 2 more come during the run,
  // hand_over_lazy_rows() moves only lazy_in_run_ to 5, and the next begin_run() adds those 2 to
  // the original problem, because the transformed one they joined is gone by then.
  lazy_in_original_ = host_.submissions.lazy_rows(0).size();
  lazy_in_run_ = lazy_in_original_;
}

bool UserCallbacks::keeps_lazy_rows(const double* x) const {
  double tolerance = host_.model.env().params.get_dbl(P_FeasibilityTol);
  for (const callback::UserRow& row : host_.submissions.lazy_rows(0)) {
    // The tolerance grows with the largest of 1, the finite sides and the sum of the absolute
    // terms. At a tolerance of 1e-6, a row with upper side 100 and terms 300 and -200 has size
    // 500, so a violation of up to 0.0005 passes. An infinite side is left out, as it would let
    // any violation pass.
    double size = 1.0;
    for (double side : {row.lower, row.upper})
      if (std::isfinite(side)) size = std::max(size, std::fabs(side));
    double terms = 0.0;
    for (size_t k = 0; k < row.index.size(); ++k) terms += std::fabs(row.value[k] * x[row.index[k]]);
    if (row.violation(x) > tolerance * std::max(size, terms)) return false;
  }
  return true;
}

std::vector<double> UserCallbacks::point(Sol* sol) const {
  const ScipModel& m = *model_;
  std::vector<double> x(m.model_columns);
  for (int j = 0; j < m.model_columns; ++j)
    x[j] = m.value(j, session_->api.SCIPgetSolVal(session_->get(), sol, m.vars[j]));
  return x;
}

// Unlike point(), this keeps SCIP's own values, and those of the reformulation's variables too, so
// that the heuristic can set the latter unchanged.
void UserCallbacks::keep_shown(Sol* sol) {
  const ScipModel& m = *model_;
  last_shown_.resize(m.vars.size());
  for (size_t j = 0; j < m.vars.size(); ++j)
    last_shown_[j] = session_->api.SCIPgetSolVal(session_->get(), sol, m.vars[j]);
}

// x is changed in place even when the answer is false; callers go on with the changed point.
bool UserCallbacks::settled(std::vector<double>& x) const {
  into_domains(data_, x);
  return settle_point(data_, host_.model.env().params, model_->units, x);
}

bool UserCallbacks::screen(Sol* sol) {
  std::vector<double> x = point(sol);
  bool keeps = settled(x);
  bool seen = std::any_of(shown_.begin(), shown_.end(),
                          [&](const std::vector<double>& p) { return solve::same_point(x.data(), p); });
  if (!seen && keeps) {
    if (stopping()) return false;
    shown_.push_back(x);
    keep_shown(sol);
    double objective = run_.value(x.data());
    // The user sees the counts as if the candidate were already stored, but best_ and count_
    // change only in stored(). When minimising with best_ 12 and count_ 2, a candidate of 10 is
    // shown with best 10 and count 3.
    show_solution(x, objective, better(best_, objective), count_ + 1);
  }
  // Checked after the user was called, so that a lazy row given in answer to this very candidate
  // refuses it.
  return keeps_lazy_rows(x.data());
}

bool UserCallbacks::stopping() const {
  return host_.stop_everything() || objectives_stopped_ || count_in_run_ >= solution_limit_;
}

void UserCallbacks::stored(Sol* sol) {
  std::vector<double> x = point(sol);
  // Only a point that keeps the model, as it is read back, counts and is shown.
  if (!settled(x)) return;
  // A solution that an earlier run of the level found is neither counted nor shown again.
  if (std::any_of(counted_.begin(), counted_.end(),
                  [&](const std::vector<double>& p) { return solve::same_point(x.data(), p); }))
    return;
  // SCIP heeds SolutionLimit between its steps: what one step stores past
  // the limit does not count, as on HiGHS's side.
  if (count_in_run_ >= solution_limit_) return;
  counted_.push_back(x);
  ++count_;
  ++count_in_run_;
  double objective = run_.value(x.data());
  best_ = better(best_, objective);
  // With lazy constraints screen() has already shown the point, so here it is only counted.
  if (!screens_) {
    keep_shown(sol);
    show_solution(x, objective, best_, count_);
  }
  mip();
}

void UserCallbacks::show_solution(const std::vector<double>& x, double objective, double best, int count) {
  callback::CallbackContext c;
  c.where = PMR_CB_MIPSOL;
  c.vector = x.data();
  c.set(PMR_CB_MIPSOL_OBJ, objective);
  c.set(PMR_CB_MIPSOL_OBJBST, best);
  c.set(PMR_CB_MIPSOL_OBJBND, bound());
  c.set(PMR_CB_MIPSOL_NODCNT, nodes());
  c.set(PMR_CB_MIPSOL_SOLCNT, count);
  c.set(PMR_CB_MIPSOL_PHASE, callback::kMipPhaseSearch);
  call(c);
}

void UserCallbacks::progress() {
  heed_requests();
  double now = host_.seconds();
  // A negative time means never polled. begin_run() does not reset it, so the pace of POLLING
  // carries over from run to run, unlike that of MIP.
  if (last_polling_ < 0.0 || now - last_polling_ >= kPollingSeconds) {
    last_polling_ = now;
    callback::CallbackContext c;
    c.where = PMR_CB_POLLING;
    call(c);
  }
  double interval = host_.model.env().params.get_int(P_DisplayInterval);
  if (last_mip_ < 0.0 || now - last_mip_ >= interval) mip();
}

void UserCallbacks::mip() {
  last_mip_ = host_.seconds();
  ScipSession& s = *session_;
  // SCIP is asked for its LP iterations only from presolving on; before that the total is what the
  // host already holds.
  double iterations = host_.iterations + (in_stage(s, kStagePresolving, kStageSolved)
                                              ? static_cast<double>(s.api.SCIPgetNLPIterations(s.get()))
                                              : 0.0);
  callback::CallbackContext c;
  c.where = PMR_CB_MIP;
  c.set(PMR_CB_MIP_OBJBST, best_);
  c.set(PMR_CB_MIP_OBJBND, bound());
  c.set(PMR_CB_MIP_NODCNT, nodes());
  c.set(PMR_CB_MIP_SOLCNT, count_);
  c.set(PMR_CB_MIP_ITRCNT, iterations);
  c.set(PMR_CB_MIP_PHASE, callback::kMipPhaseSearch);
  call(c);
}

void UserCallbacks::call(callback::CallbackContext& context) {
  host_.call_user(context);
  heed_requests();
}

void UserCallbacks::heed_requests() {
  ScipSession& s = *session_;
  if (host_.stop_everything())
    s.interrupt(host_.model.stop_requested() ? solve::StopReason::Terminate : solve::StopReason::Signal);
  // Only a level of several objectives has a next phase to proceed to.
  bool proceed = host_.submissions.take_proceed() && run_.several_objectives;
  // The flag lets SCIP be interrupted for this reason only once in a run; begin_run() sets it
  // anew.
  if (!objectives_stopped_ && (proceed || host_.submissions.any_stopped(run_.objectives))) {
    objectives_stopped_ = true;
    s.check(s.api.SCIPinterruptSolve(s.get()), "SCIPinterruptSolve");
  }
}

double UserCallbacks::bound() const {
  if (!std::isnan(held_bound_)) return held_bound_;
  ScipSession& s = *session_;
  double none = data_.sense > 0 ? -PMR_INFINITY : PMR_INFINITY;
  if (!in_stage(s, kStageTransformed, kStageSolved)) return none;
  double bound = s.api.SCIPgetDualbound(s.get());
  // SCIP's infinity is a finite number, so it is caught before the division would make it look
  // like a real bound. Otherwise the scaling is undone: with an objective unit of 0.5, a dual
  // bound of 20 is reported as 40.
  if (std::fabs(bound) >= s.api.SCIPinfinity(s.get())) return none;
  return bound / model_->units.objective;
}

double UserCallbacks::nodes() const {
  // The solve's nodes so far (the loop's and earlier runs') and this run's.
  ScipSession& s = *session_;
  double now = in_stage(s, kStageTransformed, kStageSolved) ? static_cast<double>(s.api.SCIPgetNTotalNodes(s.get())) : 0.0;
  return host_.nodes + now;
}

bool UserCallbacks::hand_over_lazy_rows() {
  // Only rows from lazy_in_run_ on are fetched, so a second call with nothing new adds none and
  // returns false.
  std::vector<callback::UserRow> fresh = host_.submissions.lazy_rows(lazy_in_run_);
  for (const callback::UserRow& row : fresh)
    add_row(*session_, *model_, row.index, row.value, row.lower, row.upper, "lazy", true);
  lazy_in_run_ += fresh.size();
  return !fresh.empty();
}

}  // namespace pelmora::scip
