/*
 * Ranks parameter sets by solving copies of a model and stores the best as its tuning results. The
 * model's own settings are measured first, as the yardstick, then the single changes, and last the
 * combination of those that beat the yardstick. Measurements land in one list, from which the
 * ranking, the stop test and the time limit of the next trial are derived. An interruption ends
 * the measuring, but what was measured by then is still ranked and kept.
 */
#include "tune/tuner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "solve/interrupt_signal.h"
#include "tune/candidates.h"
#include "tune/trials.h"

namespace pelmora::tune {
namespace {

using Clock = std::chrono::steady_clock;

// A parameter set with the figures of its trials combined.
struct Measured {
  TuneResult set;
  bool finished = true;
  double seconds = 0.0, gap = 0.0;
};

// Finished sets first, by time; the others by gap, then time.
bool better(const Measured& a, const Measured& b) {
  if (a.finished != b.finished) return a.finished;
  // Sets without a solution have an infinite gap, so two of them are equal here and the time
  // decides.
  if (!a.finished && a.gap != b.gap) return a.gap < b.gap;
  return a.seconds < b.seconds;
}

std::string fixed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string outcome_text(const Measured& m) {
  if (m.finished) return fixed("%.3fs", m.seconds);
  if (m.gap >= PMR_INFINITY) return cat("stopped after ", fixed("%.3fs", m.seconds), ", no solution");
  return cat("stopped after ", fixed("%.3fs", m.seconds), ", gap ", fixed("%.2f%%", 100.0 * m.gap));
}

// Refuses changes to the model from elsewhere while its copies are solved.
class TuningScope {
 public:
  explicit TuningScope(Model& m) : m_(m) { m_.solve_hooks.begin(); }
  ~TuningScope() { m_.solve_hooks.end(); }
  TuningScope(const TuningScope&) = delete;
  TuningScope& operator=(const TuningScope&) = delete;

 private:
  Model& m_;
};

class Tuner {
 public:
  explicit Tuner(Model& m)
      : m_(m),
        p_(m.env().params),
        armed_(m.solve_hooks.take_signal_arm()),
        watch_(armed_),
        start_(Clock::now()) {
    double limit = p_.get_dbl(P_TuneTimeLimit);
    budget_ = limit < 0 || limit >= PMR_INFINITY ? INFINITY : limit;  // automatic: no limit of its own
    trials_ = std::max(1, p_.get_int(P_TuneTrials));
    use_max_ = p_.get_int(P_TuneMetric) == 1;
    output_ = p_.get_int(P_TuneOutput);
  }

  void run() {
    std::vector<TuneResult> singles = single_changes(m_);
    say(1, cat("Tuning the model: up to ", singles.size() + 1, " parameter sets, ", trials_, " trial",
               trials_ == 1 ? "" : "s", " each\n"));
    measure(TuneResult{}, true);  // the model's own settings
    for (const TuneResult& set : singles) {
      if (done()) break;
      measure(set, false);
    }
    std::vector<TuneResult> improving;
    // ranked() puts the best first, and combined() keeps the first value it meets of a parameter:
    // with Method=2 at 1 s and Method=0 at 3 s it takes Method=2. Where the own settings gave no
    // measurement the list is empty and front() is not reached.
    for (const Measured& r : ranked())
      if (r.set.settings.size() == 1 && better(r, measured_.front())) improving.push_back(r.set);
    TuneResult both = combined(improving);
    if (!both.settings.empty() && !done()) measure(both, false);
    keep_results();
  }

 private:
  void say(int level, const std::string& line) {
    if (output_ >= level) m_.env().log(line);
  }

  bool stopped() const { return watch_.fired() || m_.terminate_requested.load(); }
  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  bool done() {
    if (stopped() || interrupted_) return true;
    if (elapsed() >= budget_) return true;
    std::vector<Measured> order = ranked();
    if (order.empty()) return true;
    return order.front().finished && order.front().seconds < p_.get_dbl(P_TuneTargetTime);
  }

  std::vector<Measured> ranked() const {
    std::vector<Measured> order = measured_;
    std::stable_sort(order.begin(), order.end(), better);  // ties keep the order of trying
    return order;
  }

  // A slower set cannot win: its trials stop a little after the best time so far.
  double trial_limit() const {
    // With a best time of 3 s the next trial gets at most 6.1 s, or what is left of the budget if
    // that is less.
    double limit = budget_ - elapsed();
    for (const Measured& m : measured_)
      if (m.finished) limit = std::min(limit, 2.0 * m.seconds + 0.1);
    return std::max(0.0, limit);
  }

  // A set counts only once it reaches measured_; a return before that leaves it out of the
  // ranking. Trial k runs with Seed + k for each set, so sets are compared on the same seeds.
  void measure(const TuneResult& set, bool required) {
    Measured m{set};
    int count = 0;
    for (int k = 0; k < trials_; ++k) {
      // The first trial runs whatever the clock says; later ones are given up when time is out or
      // a stop was requested.
      if (k > 0 && (stopped() || elapsed() >= budget_)) break;
      TrialOptions o{p_.get_int(P_Seed) + k, trial_limit(), p_.get_dbl(P_TuneTargetMIPGap), armed_, output_ >= 3};
      TrialOutcome t;
      try {
        t = run_trial(m_, set, o);
      } catch (const Failure& f) {
        // A failure under the own settings ends the tuning, as there would be no yardstick; a
        // failing alternative is dropped together with its earlier trials.
        if (required) throw;
        say(2, cat("  ", describe(set), ": failed: ", f.message(), "\n"));
        return;
      }
      if (t.interrupted) {
        interrupted_ = true;
        say(2, cat("  ", describe(set), ": interrupted\n"));
        // The own settings keep the trials completed before the interruption; an alternative is
        // dropped.
        if (!required || count == 0) return;
        break;
      }
      ++count;
      m.finished = m.finished && t.finished;
      m.seconds = use_max_ ? std::max(m.seconds, t.seconds) : m.seconds + t.seconds;
      m.gap = use_max_ ? std::max(m.gap, t.gap) : m.gap + t.gap;
      if (!t.finished) break;  // the other trials would stop too
    }
    if (!use_max_) {
      // count is at least 1 here, since an interruption before the first counted trial returns
      // above. Trials of 2 s and 4 s give 3 s, or 4 s where the maximum is used.
      m.seconds /= count;
      m.gap /= count;
    }
    measured_.push_back(m);
    say(2, cat("  ", describe(set), ": ", outcome_text(m), "\n"));
  }

  // Every result sets all the parameters that any result changes, so that
  // loading one result after another leaves exactly the later one.
  void keep_results() {
    std::vector<Measured> order = ranked();
    int wanted = p_.get_int(P_TuneResults);
    size_t count = order.size();
    if (wanted >= 0) {
      count = std::min(count, static_cast<size_t>(wanted));
    } else {  // automatic: the sets that do at least as well as the model's own
      // Ranked as Method=1, own settings, Presolve=0, the loop stops at 1 and two results are
      // kept.
      count = 0;
      while (count < order.size() && !order[count].set.settings.empty()) ++count;
      count = std::min(order.size(), count + 1);
    }
    order.resize(count);
    std::vector<int> varied;
    for (const Measured& r : order)
      for (const ParamSetting& s : r.set.settings)
        if (std::find(varied.begin(), varied.end(), s.param) == varied.end()) varied.push_back(s.param);
    std::sort(varied.begin(), varied.end());
    for (const Measured& r : order) {
      TuneResult full;
      for (int id : varied) {
        // The model's current value stands in where this result leaves the parameter alone: beside
        // a Presolve=0 result, Method=1 also lists Presolve as it is now.
        double value = p_.get_dbl(id);
        for (const ParamSetting& s : r.set.settings)
          if (s.param == id) value = s.value;
        full.settings.push_back({id, value});
      }
      m_.tune_results.push_back(std::move(full));
    }
    if (interrupted_ || stopped()) say(1, "Tuning interrupted\n");
    if (order.empty()) {
      say(1, "Tuning finished: no results kept\n");
      return;
    }
    say(1, cat("Tuning finished: ", count, " result", count == 1 ? "" : "s", "; best: ",
               describe(order.front().set), " (", outcome_text(order.front()), ")\n"));
  }

  Model& m_;
  const ParamValues& p_;
  // Must stay declared before watch_, which is built from it.
  SignalArm armed_;
  solve::SignalWatch watch_;
  Clock::time_point start_;
  double budget_;
  int trials_;
  bool use_max_;
  int output_;
  bool interrupted_ = false;
  std::vector<Measured> measured_;
};

}  // namespace

void tune(Model& m) {
  m.update();  // also refuses a model whose solve is running
  m.tune_results.clear();
  // Declared ahead of the Tuner so that it outlives it, and ended even when run() throws.
  TuningScope scope(m);
  Tuner(m).run();
}

void apply_result(Model& m, int i) {
  m.check_not_solving();
  int count = static_cast<int>(m.tune_results.size());
  if (i < 0 || i >= count)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Tuning result ", i, " does not exist (TuneResultCount is ", count, ")");
  for (const ParamSetting& s : m.tune_results[i].settings) {
    if (param_spec(s.param).type == ParamType::Int) m.env().set_int_param(s.param, static_cast<int>(s.value));
    else m.env().set_dbl_param(s.param, s.value);
  }
}

}  // namespace pelmora::tune
