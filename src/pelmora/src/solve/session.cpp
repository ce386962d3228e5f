#include "solve/session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "callback/what_codes.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/outer_loop.h"

namespace pelmora::solve {
namespace {

using Out = HighsCallbackDataOut;
using In = HighsCallbackDataIn;

// Periodic callbacks (POLLING, SIMPLEX, BARRIER) come at most this often.
constexpr double kPeriodicSeconds = 0.05;

extern "C" void highs_event(int type, const char* message, const Out* out, In* in, void* session) {
  static_cast<Session*>(session)->on_event(type, message, out, in);
}

// HiGHS's infinite bounds as the objective values the callbacks report.
double finite_value(double v) {
  if (v >= 1e100) return PMR_INFINITY;
  if (v <= -1e100) return -PMR_INFINITY;
  return v;
}

// HiGHS's MIP search stopped by its time limit while its node limit is set
// may say "solution limit" (its status for the node limit) after far fewer
// nodes: a run that has reached its time limit ended there.
int time_limit_told_apart(void* h, int status) {
  double time_limit = INFINITY;
  if (status != kHighsModelStatusSolutionLimit ||
      Highs_getDoubleOptionValue(h, "time_limit", &time_limit) != kHighsStatusOk || !std::isfinite(time_limit))
    return status;
  return Highs_getRunTime(h) >= time_limit ? kHighsModelStatusTimeLimit : status;
}

}  // namespace

bool same_point(const double* solution, const std::vector<double>& x) {
  for (size_t j = 0; j < x.size(); ++j)
    if (std::fabs(solution[j] - x[j]) > 1e-6 * (1.0 + std::fabs(x[j]))) return false;
  return true;
}

namespace {

// Whether x is one of `points` (the model's columns of each).
bool among(const std::vector<std::vector<double>>& points, const double* x) {
  return std::any_of(points.begin(), points.end(), [&](const std::vector<double>& p) { return same_point(x, p); });
}

}  // namespace

Session::Session(Model& m, std::chrono::steady_clock::time_point clock_start, SignalArm signal_arm,
                 const ModelData* solved)
    : model(m),
      data(solved ? *solved : m.data()),
      highs([this](HighsInstance&) {
        set_log_options(highs);
        attach();
      }),
      submissions(data, m.env().params.get_dbl(P_FeasibilityTol), m.env().params.get_dbl(P_IntFeasTol),
                  m.env().params.get_int(P_LazyConstraints) != 0),
      signal(signal_arm),
      start_(clock_start),
      callback_(m.solve_hooks.callback),
      thread_(std::this_thread::get_id()),
      log_(thread_, [this](const std::string& line) { deliver_line(line); }),
      memory_(m.env().params),
      feasibility_tol_(m.env().params.get_dbl(P_FeasibilityTol)),
      integrality_tol_(m.env().params.get_dbl(P_IntFeasTol)) {
  for (double& t : last_periodic_) t = -1.0;
}

void Session::attach() {
  void* h = highs.get();
  highs.check(Highs_setCallback(h, highs_event, this), "Highs_setCallback");
  for (int type : {kHighsCallbackLogging, kHighsCallbackSimplexInterrupt, kHighsCallbackIpmInterrupt,
                   kHighsCallbackMipInterrupt, kHighsCallbackMipImprovingSolution,
                   kHighsCallbackCallbackMipUserSolution})
    highs.check(Highs_startCallback(h, type), "Highs_startCallback");
  if (has_callback()) highs.check(Highs_startCallback(h, kHighsCallbackMipLogging), "Highs_startCallback");
}

void Session::adopt(HighsInstance& other) {
  Highs_setCallback(highs.get(), nullptr, nullptr);
  highs.swap(other);
  attach();
}

void add_iteration_counts(void* h, double& iterations, int& barrier_iterations) {
  int count = 0;
  if (Highs_getIntInfoValue(h, "simplex_iteration_count", &count) == kHighsStatusOk && count > 0) iterations += count;
  if (Highs_getIntInfoValue(h, "qp_iteration_count", &count) == kHighsStatusOk && count > 0) iterations += count;
  if (Highs_getIntInfoValue(h, "ipm_iteration_count", &count) == kHighsStatusOk && count > 0)
    barrier_iterations += count;
}

Session::~Session() {
  if (highs.made()) Highs_setCallback(highs.get(), nullptr, nullptr);
}

double Session::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double Session::seconds_to_limit() const {
  double limit = model.env().params.get_dbl(P_TimeLimit);
  return limit >= PMR_INFINITY ? INFINITY : limit - seconds();
}

void Session::note_pass(double entries, double seconds) {
  // A small pass's time is mostly HiGHS's fixed costs, and tells no pace.
  constexpr double kEntriesToTell = 1e5;
  if (entries >= kEntriesToTell) pass_pace_ = seconds / entries;
}

void Session::call_user(callback::CallbackContext& context) {
  if (!has_callback()) return;
  std::lock_guard<callback::CallbackLock> g(callback_lock_);
  context.model = &model;
  context.model_handle = callback_.handle;
  context.num_vars = data.vars.size();
  context.submissions = &submissions;
  if (context.where != PMR_CB_POLLING) context.set(PMR_CB_RUNTIME, seconds());
  if (open_scenarios > 0)
    if (int what = callback::open_scenarios_code(context.where)) context.set(what, open_scenarios);
  callback::LiveContext live(&context);
  InsideCallback inside(&model.solve_hooks);
  callback_.function(callback_.handle, &context, context.where, callback_.usrdata);
}

bool Session::logs() const { return model.env().params.get_int(P_OutputFlag) != 0; }

void Session::deliver_line(const std::string& line) {
  if (!logs()) return;
  model.env().log(line);
  callback::CallbackContext context;
  context.where = PMR_CB_MESSAGE;
  context.message = line.c_str();
  call_user(context);
}

void Session::message(const std::string& line) { deliver_line(line); }

double Session::shown_best(double in_run) const {
  if (std::isnan(earlier.best)) return in_run;
  return better_value(in_run, earlier.best);
}

bool Session::model_point(const double* x, double* rounding) const {
  bool kept = keeps_linear_model(data, x, feasibility_tol_, integrality_tol_, rounding, &highs.units);
  // HiGHS's check sums the terms in its own units.
  if (rounding && highs.units.active()) *rounding = highs.units.rounding_at(data, x);
  return kept;
}

double Session::model_objective(double highs_value) const {
  return outer ? highs_value * outer->objective_unit() : highs_value;
}

bool Session::stop_everything() const { return model.stop_requested() || signal.fired(); }

bool Session::stop_everything_now() {
  if (log_.on_owner_thread()) signal.poll_host(true);
  return stop_everything();
}

bool Session::begin_run_apart(const RunLimits& limits, std::vector<int> objectives) {
  limits_ = limits;
  mip_run_ = false;
  objectives_ = std::move(objectives);
  stop_ = static_cast<int>(StopReason::None);
  return !stop_between_slices();
}

int Session::run(const RunLimits& limits, std::vector<int> objectives, bool mip) {
  limits_ = limits;
  mip_run_ = mip;
  objectives_ = std::move(objectives);
  stop_ = static_cast<int>(StopReason::None);
  solutions_in_run_ = 0;
  refused_point_ = false;
  nodes_in_run_ = 0;
  bound_in_run_ = NAN;
  tolerance_before_check_ = NAN;
  dropped_in_run_ = NAN;
  {
    std::lock_guard<ForkRenewedMutex> g(log_lock_);
    dropped_.clear();
  }
  checked_beyond_tolerance_ = false;
  held_rows_ = mip && outer ? held_form(highs) : LinearForm{};
  widened_check_ = false;
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    incumbents_.clear();
    shown_.clear();
    best_again_ = NAN;
    rounding_in_run_ = 0.0;
    counted_before_run_ = static_cast<int>(counted_.size() - optimisation_start_);
    counted_start_reported_ = !counted_start_pending_;
    if (counted_start_pending_) {
      keep_incumbent(counted_start_);
      solutions_in_run_ = 1;
      counted_start_pending_ = false;
    }
  }
  if (log_.on_owner_thread()) signal.poll_host();
  if (note_stop_request() != StopReason::None) return kHighsModelStatusInterrupt;
  if (memory_passed(false)) {
    stop_ = static_cast<int>(StopReason::MemoryLimit);
    return kHighsModelStatusInterrupt;
  }
  void* h = highs.get();
  int status = kHighsModelStatusNotset;
  if (!mip && Highs_getHessianNumNz(h) > 0) {
    status = run_qp_in_slices();
  } else {
    solve_call([](void* instance) { return Highs_run(instance); });
    add_iteration_counts(h, iterations, barrier_iterations);
    status = restore_tolerance_after_check(Highs_getModelStatus(h));
  }
  int64_t node_count = 0;
  if (Highs_getInt64InfoValue(h, "mip_node_count", &node_count) == kHighsStatusOk && node_count > 0) {
    nodes_in_run_ = static_cast<double>(node_count);
    nodes += nodes_in_run_;
  }
  if (mip && !feasibility_only && screens_solutions() && stop_reason() == StopReason::None) screen_final_answer();
  // HiGHS prunes with its incumbent: one outside the model proves nothing.
  // The cutting-plane loop's bound is the optimum's: none beyond it. (A
  // plain MIP's bound meets its answer where the search closed the gap.)
  if (mip && !feasibility_only && !refused_point_ &&
      !(outer ? mip_run_bound(highs, bound_in_run_)
              : Highs_getDoubleInfoValue(h, "mip_dual_bound", &bound_in_run_) == kHighsStatusOk))
    bound_in_run_ = NAN;
  bound_in_run_ = model_objective(bound_in_run_);
  // The cutting-plane loop proves its bound only from runs that HiGHS held
  // to its tolerance, on cuts none of which was found to cut off a solution.
  if (outer && (checked_beyond_tolerance_ || !outer->proves_bounds())) bound_in_run_ = NAN;
  status = time_limit_told_apart(h, status);
  // HiGHS heeds a request to stop only at some points of its run (not at the
  // improving solutions of its first heuristics, nor once its search has
  // ended, nor in a run that a warm start finishes without looking): a run
  // that it finished after terminate or Ctrl-C was still stopped.
  StopReason why = note_stop_request();
  if ((why == StopReason::Terminate || why == StopReason::Signal) && is_finished_status(status))
    return kHighsModelStatusInterrupt;
  return status;
}

StopReason Session::note_stop_request() {
  if (stop_everything_now()) {
    int none = static_cast<int>(StopReason::None);
    int why = static_cast<int>(model.stop_requested() ? StopReason::Terminate : StopReason::Signal);
    stop_.compare_exchange_strong(none, why);
  }
  return stop_reason();
}

bool Session::stop_before_step() {
  if (!stop_everything_now()) return false;
  stop_ = static_cast<int>(StopReason::None);
  note_stop_request();
  return true;
}

bool is_finished_status(int status) {
  switch (status) {
    case kHighsModelStatusOptimal:
    case kHighsModelStatusModelEmpty:
    case kHighsModelStatusInfeasible:
    case kHighsModelStatusUnboundedOrInfeasible:
    case kHighsModelStatusUnbounded:
      return true;
    default:
      return false;
  }
}

void Session::screen_final_answer() {
  if (solutions_in_run_.load() >= limits_.solution_limit) return;  // what comes past the limit does not count
  void* h = highs.get();
  std::vector<double> all;
  if (!feasible_solution(highs, Highs_getNumCol(h), all)) return;
  if (outer && !outer->approximation().keeps(all.data())) return;
  if (!model_point(all.data())) {
    refused_point_ = true;
    return;
  }
  std::vector<double> x(all.begin(), all.begin() + data.vars.size());
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    if (among(shown_, x.data()) || counted_before(x.data())) return;
  }
  double value = outer ? objective_value(data, x.data(), 0) : Highs_getObjectiveValue(h);
  double bound = value;
  if (Highs_getDoubleInfoValue(h, "mip_dual_bound", &bound) == kHighsStatusOk) bound = model_objective(bound);
  else bound = value;
  Incumbent found{std::move(x), value};
  if (outer) found.whole = std::move(all);
  show_solution(found, best_kept(value), finite_value(bound), nodes, solutions_in_run_.load() + 1);
  admit(std::move(found));
  // A terminate() from this callback stops the solve as it would have stopped the run.
  note_stop_request();
}

void Session::prepare_call() {
  highs.forget_log();
  highs.check(Highs_zeroAllClocks(highs.get()), "Highs_zeroAllClocks");
}

void Session::finish_call() {
  log_.flush(true);
  if (solution_files) solution_files->write_waiting();
  if (stop_reason() == StopReason::Failure) fail(failure_code_, failure_);
}

void Session::start_count() {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  optimisation_start_ = counted_.size();
  counted_before_run_ = 0;
  best_counted_ = NAN;
}

void Session::forget_counted() {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  counted_.clear();
  optimisation_start_ = 0;
  counted_before_run_ = 0;
  best_counted_ = NAN;
}

double Session::best_counted() const {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  return best_counted_;
}

std::vector<std::vector<double>> Session::counted_points() const {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  return {counted_.begin() + static_cast<std::ptrdiff_t>(optimisation_start_), counted_.end()};
}

Session::Offered Session::offer_solution(const Incumbent& found, double bound) {
  int in_run = 0;
  double best = found.objective;
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    if (among(shown_, found.x.data())) return Offered::Refused;
    if (counted_before(found.x.data())) return Offered::Before;
    in_run = static_cast<int>(counted_.size() - optimisation_start_) - counted_before_run_ + 1;
    if (!std::isnan(best_counted_)) best = better_value(best, best_counted_);
  }
  if (has_callback()) show_solution(found, best, finite_value(bound), nodes, in_run);
  bool keeps = !screens_solutions() || submissions.keeps_lazy_rows(found.x.data());
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    if (!keeps) {
      shown_.push_back(found.x);
      return Offered::Refused;
    }
    count_point(found);
  }
  if (solution_files && log_.on_owner_thread()) solution_files->write_waiting();
  return Offered::Counted;
}

void Session::count_start(Incumbent start) {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  counted_start_ = std::move(start);
  counted_start_pending_ = true;
}

std::vector<Incumbent> Session::take_incumbents() {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  std::vector<Incumbent> taken;
  taken.swap(incumbents_);
  return taken;
}

void Session::on_event(int type, const char* message, const void* data_out, void* data_in) {
  const Out* out = static_cast<const Out*>(data_out);
  In* in = static_cast<In*>(data_in);
  try {
    switch (type) {
      case kHighsCallbackLogging: {
        bool passes = true;
        {
          std::lock_guard<ForkRenewedMutex> g(log_lock_);
          highs.note_log(out ? out->log_type : 0, message ? message : "");
          passes = !message || slice_log_.pass(message);
          if (mip_run_ && message) note_dropped_solution(message);
        }
        if (message && !quiet_highs && passes) log_.take(message);
        // HiGHS reports its search's end before it checks its answer.
        if (mip_run_ && message && std::strstr(message, "Solving report")) widen_final_check();
        break;
      }
      case kHighsCallbackSimplexInterrupt:
      case kHighsCallbackIpmInterrupt:
      case kHighsCallbackMipInterrupt:
        if (log_.on_owner_thread()) signal.poll_host();
        // HiGHS keeps the request from one run of the instance to the next:
        // it is answered afresh every time.
        if (in) {
          std::atomic<bool>* give_way = give_way_.load();
          in->user_interrupt = (give_way && give_way->load()) || should_interrupt(type, out);
        }
        if (!log_.on_owner_thread()) break;
        log_.flush();
        if (solution_files) solution_files->write_waiting();
        periodic(mip_run_ || type == kHighsCallbackMipInterrupt ? PMR_CB_POLLING
                 : type == kHighsCallbackSimplexInterrupt      ? PMR_CB_SIMPLEX
                                                               : PMR_CB_BARRIER,
                 out);
        break;
      case kHighsCallbackMipLogging:
        if (log_.on_owner_thread() && !feasibility_only) periodic(PMR_CB_MIP, out);
        break;
      case kHighsCallbackMipImprovingSolution:
        on_improving(out);
        if (in) in->user_interrupt = should_interrupt(type, out);
        break;
      case kHighsCallbackCallbackMipUserSolution:
        if (in) hand_over_solution(in);
        break;
    }
  } catch (const Failure& f) {
    failure_code_ = f.code();
    failure_ = f.message();
    stop_ = static_cast<int>(StopReason::Failure);
    if (in) in->user_interrupt = 1;
  } catch (const std::exception& e) {
    failure_code_ = PMR_ERROR_INTERNAL;
    failure_ = cat("Internal error in a HiGHS callback: ", e.what());
    stop_ = static_cast<int>(StopReason::Failure);
    if (in) in->user_interrupt = 1;
  }
}

bool Session::should_interrupt(int type, const void* data_out) {
  if (stop_reason() != StopReason::None) return true;
  StopReason why = StopReason::None;
  if (model.stop_requested()) {
    why = StopReason::Terminate;
  } else if (signal.fired()) {
    why = StopReason::Signal;
  } else if (memory_passed(true)) {
    why = StopReason::MemoryLimit;
  } else if (submissions.any_stopped(objectives_) || (proceed_ends_run && submissions.take_proceed())) {
    why = StopReason::Objective;
  } else if (type == kHighsCallbackMipInterrupt && data_out) {
    const Out* out = static_cast<const Out*>(data_out);
    const RunLimits& l = limits_;
    int sense = data.sense;
    // HiGHS's incumbent in the cutting-plane loop is a point of the
    // relaxation: the best solution is the best one counted.
    double bound = model_objective(out->mip_dual_bound), best = outer ? best_or_none() : out->mip_primal_bound;
    if (RunLimits::active(l.cutoff) && RunLimits::worse(bound, l.cutoff, sense))
      why = StopReason::Cutoff;  // no solution can be better than the cutoff any more
    else if (RunLimits::active(l.best_bound_stop) && !RunLimits::worse(l.best_bound_stop, bound, sense))
      why = StopReason::BestBound;
    else if (RunLimits::active(l.best_objective_stop) && std::isfinite(best) &&
             !RunLimits::worse(best, l.best_objective_stop, sense))
      why = StopReason::BestObjective;
    else if (l.iteration_limit < 1e100 && static_cast<double>(out->mip_total_lp_iterations) >= l.iteration_limit)
      why = StopReason::IterationLimit;
  } else if (solutions_in_run_.load() >= limits_.solution_limit) {
    why = StopReason::SolutionLimit;
  }
  if (why == StopReason::None) return false;
  int none = static_cast<int>(StopReason::None);
  stop_.compare_exchange_strong(none, static_cast<int>(why));
  return true;
}

bool Session::memory_passed(bool whenever) {
  switch (memory_.check(whenever)) {
    case MemoryWatch::Verdict::Within: return false;
    case MemoryWatch::Verdict::Soft: return true;
    case MemoryWatch::Verdict::Hard: break;
  }
  fail(PMR_ERROR_OUT_OF_MEMORY, memory_.hard_limit_text());
}

void Session::keep_incumbent(const Incumbent& found) {
  incumbents_.push_back(found);
  count_point(found);
}

void Session::count_point(const Incumbent& found) {
  best_counted_ = std::isnan(best_counted_) ? found.objective : better_value(found.objective, best_counted_);
  size_t n = std::min(found.x.size(), static_cast<size_t>(data.vars.size()));
  counted_.emplace_back(found.x.begin(), found.x.begin() + n);
  if (solution_files && solution_files->active())
    solution_files->found(found.x, objective_value(data, found.x.data(), 0));
}

void Session::periodic(int where, const void* data_out) {
  if (!has_callback() || !data_out) return;
  double now = seconds();
  if (where != PMR_CB_MIP && last_periodic_[where] >= 0.0 && now - last_periodic_[where] < kPeriodicSeconds) return;
  last_periodic_[where] = now;
  const Out* out = static_cast<const Out*>(data_out);
  callback::CallbackContext context;
  context.where = where;
  switch (where) {
    case PMR_CB_SIMPLEX:
      context.set(PMR_CB_SPX_ITRCNT, std::max(out->simplex_iteration_count, 0));  // HiGHS starts at -1
      context.set(PMR_CB_SPX_OBJVAL, out->objective_function_value);
      break;
    case PMR_CB_BARRIER:
      context.set(PMR_CB_BARRIER_ITRCNT, std::max(out->ipm_iteration_count, 0));
      break;
    case PMR_CB_MIP:
      context.set(PMR_CB_MIP_OBJBST, shown_best(finite_value(outer ? best_or_none() : out->mip_primal_bound)));
      context.set(PMR_CB_MIP_OBJBND, shown_bound(finite_value(model_objective(out->mip_dual_bound))));
      context.set(PMR_CB_MIP_NODCNT, shown_nodes(static_cast<double>(out->mip_node_count)));
      context.set(PMR_CB_MIP_SOLCNT, shown_count(solutions_in_run()));
      context.set(PMR_CB_MIP_ITRCNT, shown_iterations(static_cast<double>(out->mip_total_lp_iterations)));
      context.set(PMR_CB_MIP_PHASE, callback::kMipPhaseSearch);
      break;
  }
  call_user(context);
}

// HiGHS checks each improving solution in its own form of the model and
// drops one whose rows miss its tolerance ("Solution with objective 5.07904e+11
// has untransformed violations: ..."): it does not keep it, though its
// search may have pruned by it. Its log is the only word of it.
void Session::note_dropped_solution(const char* message) {
  static constexpr const char* kLead = "Solution with objective ";
  const char* at = std::strstr(message, kLead);
  if (!at || !std::strstr(message, "has untransformed violations")) return;
  char* end = nullptr;
  double value = std::strtod(at + std::strlen(kLead), &end);
  if (end == at + std::strlen(kLead) || !std::isfinite(value)) return;
  bool better = std::isnan(dropped_in_run_) || data.sense * (value - dropped_in_run_) < 0.0;
  if (better) dropped_in_run_ = value;
  // "... has untransformed violations: variable bound = 0; constraint bound = 1.526e-05; integrality = 0"
  double violation = 0.0;
  for (const char* what : {"variable bound = ", "constraint bound = ", "integrality = "}) {
    const char* number = std::strstr(message, what);
    double v = number ? std::strtod(number + std::strlen(what), nullptr) : INFINITY;
    violation = std::max(violation, std::isfinite(v) ? v : INFINITY);
  }
  dropped_.push_back({value, violation});
}

std::vector<Session::Dropped> Session::dropped_solutions() const {
  std::lock_guard<ForkRenewedMutex> g(log_lock_);
  return dropped_;
}

// HiGHS checks its answer to its MIP feasibility tolerance, absolute, once
// its search has ended: beyond about 1e10 the rounding of the values alone
// passes it (a row with terms of 3e12 is known to 5e-4 at best), and HiGHS
// called its own optimum a solve error; each run again at a looser
// tolerance did the same, or answered a worse point as optimal. The check
// alone, not the search, is given the rounding at the run's improving
// solutions, as the library's own checks of a point allow it
// (solve/evaluate.h).
// A check widened this many times beyond the tolerance HiGHS searched at
// (a budget row written times 0.01 beside a row times 1e4: from 9.6e-6 to
// 5.7e-3 for 1e-9, as the objective's unit goes) leaves its search's
// pruning, and so its bound, unproved; a few hundred times (least squares
// of terms near 1e10) is the rounding alone.
constexpr double kFarBeyondTolerance = 1e3;

void Session::widen_final_check() {
  double rounding = 0.0;
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    rounding = rounding_in_run_;
  }
  void* h = highs.get();
  double tolerance = 0.0;
  if (Highs_getDoubleOptionValue(h, "mip_feasibility_tolerance", &tolerance) != kHighsStatusOk ||
      !(rounding > tolerance) || !std::isnan(tolerance_before_check_))
    return;
  if (Highs_setDoubleOptionValue(h, "mip_feasibility_tolerance", rounding) == kHighsStatusOk)
    tolerance_before_check_ = tolerance;
}

int Session::restore_tolerance_after_check(int status) {
  if (std::isnan(tolerance_before_check_)) return status;
  void* h = highs.get();
  double widened = 0.0, tolerance = tolerance_before_check_;
  Highs_getDoubleOptionValue(h, "mip_feasibility_tolerance", &widened);
  highs.set_double("mip_feasibility_tolerance", tolerance);
  tolerance_before_check_ = NAN;
  if (status != kHighsModelStatusOptimal) return status;
  // The widened check also passed integer values as far from integral: the
  // answer stands only where its integer columns (switches among them) are
  // within the tolerance and it keeps the model, else it is the solve error
  // HiGHS would have called it.
  int num_col = Highs_getNumCol(h);
  std::vector<double> x(std::max(num_col, data.vars.size()));
  bool kept = Highs_getSolution(h, x.data(), nullptr, nullptr, nullptr) != kHighsStatusError;
  highs.units.to_model(x);  // integer columns keep their units
  kept = kept && model_point(x.data());
  for (int j = 0; j < num_col && kept; ++j) {
    int type = kHighsVarTypeContinuous;
    Highs_getColIntegrality(h, j, &type);
    bool integral = type == kHighsVarTypeInteger || type == kHighsVarTypeSemiInteger;
    kept = !integral || std::fabs(x[j] - std::nearbyint(x[j])) <= tolerance;
  }
  if (!kept) {
    highs.check(Highs_clearSolver(h), "Highs_clearSolver");
    return kHighsModelStatusSolveError;
  }
  // The cutting-plane loop's check is of HiGHS's own rows (on_improving):
  // any widening is of rows its search held no better.
  checked_beyond_tolerance_ = widened > (outer ? 1.0 : kFarBeyondTolerance) * tolerance;
  widened_check_ = widened > tolerance;
  if (!quiet_highs)
    message(cat("HiGHS checked its answer to ", widened, ", the rounding of its values, beyond its tolerance ",
                tolerance, "\n"));
  return status;
}

void Session::on_improving(const void* data_out) {
  const Out* out = static_cast<const Out*>(data_out);
  int n = data.vars.size();
  // HiGHS's point in the model's units.
  const double* solution = out ? out->mip_solution : nullptr;
  std::vector<double> in_model_units;
  if (solution && highs.units.active() && out->mip_solution_size >= n) {
    in_model_units.assign(solution, solution + out->mip_solution_size);
    highs.units.to_model(in_model_units);
    solution = in_model_units.data();
  }
  // (Only a point of the model: one outside it is no answer to widen for.)
  double rounding = 0.0;
  bool kept = solution && out->mip_solution_size >= n && model_point(solution, &rounding);
  // In the cutting-plane loop HiGHS's check is of its own rows at its
  // answer, its last improving point: the first ones, far out, leave no
  // rounding in it.
  bool held = kept && held_rows_.num_col() == out->mip_solution_size;
  if (held) rounding = held_rounding(held_rows_, out->mip_solution);
  if (kept) {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    rounding_in_run_ = held ? rounding : std::max(rounding_in_run_, rounding);
  }
  if (feasibility_only || !solution || out->mip_solution_size < n) return;
  if (outer && !outer->approximation().keeps(solution)) return;
  if (!kept) {
    refused_point_ = true;
    return;
  }
  // With the quadratic objective in an epigraph column, HiGHS's value is a bound.
  double value = outer ? objective_value(data, solution, 0) : out->objective_function_value;
  Incumbent found{std::vector<double>(solution, solution + n), value};
  if (outer) found.whole.assign(solution, solution + out->mip_solution_size);
  bool screened = screens_solutions();
  int count = 0;
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    // HiGHS may report a point again in the same run: one that the callback
    // has seen and a lazy row cut off is not shown twice.
    if (screened && among(shown_, solution)) return;
    // A start counted before the run is shown to the callback, not counted again.
    bool counted = !screened && !counted_start_reported_ && same_point(solution, counted_start_.x);
    if (counted) {
      counted_start_reported_ = true;
    } else if (counted_before(solution)) {
      // Counted by an earlier run (this one started from it, or found it
      // again): not counted or shown twice, but the run's best so far.
      best_again_ = std::isnan(best_again_) ? value : better_value(value, best_again_);
      return;
    }
    // A screened solution counts once the callback has seen it (admit).
    count = counted ? solutions_in_run_.load() : screened ? solutions_in_run_.load() + 1 : ++solutions_in_run_;
    // Past the limit the run is being stopped: HiGHS reacts at its next
    // interrupt check, and what it finds until then does not count.
    if (count > limits_.solution_limit) return;
    if (!counted && !screened) keep_incumbent(found);
  }
  if (solution_files && log_.on_owner_thread()) solution_files->write_waiting();
  if (!has_callback()) return;
  // HiGHS's best may be a solution that the lazy rows cut off; in the
  // cutting-plane loop it is a point of the relaxation, and the best solution
  // may be one that the loop found.
  double best = screened ? best_kept(found.objective) : found.objective;
  if (outer && !std::isnan(best_counted())) best = better_value(best, best_counted());
  double primal = finite_value(out->mip_primal_bound);
  if (!screened && !outer && std::fabs(primal) < PMR_INFINITY) best = better_value(best, primal);
  show_solution(found, best, finite_value(model_objective(out->mip_dual_bound)),
                shown_nodes(static_cast<double>(out->mip_node_count)), count);
  if (screened) admit(std::move(found));
}

void Session::show_solution(const Incumbent& found, double best, double bound, double nodes, int count) {
  callback::CallbackContext context;
  context.where = PMR_CB_MIPSOL;
  context.vector = found.x.data();
  context.set(PMR_CB_MIPSOL_OBJ, found.objective);
  context.set(PMR_CB_MIPSOL_OBJBST, shown_best(best));
  context.set(PMR_CB_MIPSOL_OBJBND, shown_bound(bound));
  context.set(PMR_CB_MIPSOL_NODCNT, nodes);
  context.set(PMR_CB_MIPSOL_SOLCNT, shown_count(count));
  context.set(PMR_CB_MIPSOL_PHASE, callback::kMipPhaseSearch);
  call_user(context);
}

void Session::admit(Incumbent found) {
  bool keeps = submissions.keeps_lazy_rows(found.x.data());
  {
    std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
    shown_.push_back(found.x);
    if (!keeps) return;
    ++solutions_in_run_;
    keep_incumbent(found);
  }
  if (solution_files && log_.on_owner_thread()) solution_files->write_waiting();
}

double Session::best_kept(double value) {
  std::lock_guard<ForkRenewedMutex> g(incumbent_lock_);
  for (const Incumbent& i : incumbents_) value = better_value(value, i.objective);
  return std::isnan(best_again_) ? value : better_value(value, best_again_);
}

bool Session::counted_before(const double* x) const {
  return among(counted_, x);
}

void Session::hand_over_solution(void* data_in) {
  int columns = compiled_columns;
  if (!search_takes_solutions || !submissions.has_solutions()) return;
  std::vector<double> x;
  if (!submissions.next_solution(x)) return;
  In* in = static_cast<In*>(data_in);
  std::vector<int> index;
  std::vector<double> value;
  defined_entries(x, index, value);
  int n = static_cast<int>(x.size());
  highs.units.to_highs(x);
  // A solution of the user's columns alone leaves a reformulation's columns
  // to HiGHS's repair search.
  if (static_cast<int>(index.size()) == n && n == columns) {
    if (Highs_setCallbackSolution(in, n, x.data()) != kHighsStatusError) in->user_has_solution = 1;
  } else if (!index.empty()) {
    // HiGHS completes a partial solution by a repair search of its own.
    if (Highs_setCallbackSparseSolution(in, static_cast<int>(index.size()), index.data(), value.data()) !=
            kHighsStatusError &&
        Highs_repairCallbackSolution(in) != kHighsStatusError)
      in->user_has_solution = 1;
  }
}

}  // namespace pelmora::solve
