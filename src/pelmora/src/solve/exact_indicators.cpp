#include "solve/exact_indicators.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/lp_methods.h"
#include "solve/settle.h"

namespace pelmora::solve {
namespace {

double row_failure(const GeneralConstraints& g, int gc, const double* x) {
  double activity = 0.0;
  for (size_t p = g.entries.begin(gc); p < g.entries.end(gc); ++p) activity += g.coef[p] * x[g.col[p]];
  double rhs = g.dval[gc];
  switch (g.sense[gc]) {
    case '<': return activity - rhs;
    case '>': return rhs - activity;
    default: return std::fabs(activity - rhs);
  }
}

struct Fix {
  int col;
  double value;
};

// A part of the search: its binaries fixed, and the bound its parent's
// answer gives on it (as the objective times the sense: smaller is better).
struct Part {
  std::vector<Fix> fixes;
  double bound;
};

void set_bounds(Session& s, const std::vector<int>& cols, const std::vector<double>& lower,
                const std::vector<double>& upper) {
  change_column_bounds(s.highs, cols, lower, upper);
}

void fix(Session& s, const std::vector<Fix>& fixes) {
  std::vector<int> cols;
  std::vector<double> values;
  for (const Fix& f : fixes) {
    cols.push_back(f.col);
    values.push_back(f.value);
  }
  set_bounds(s, cols, values, values);
}

void unfix(Session& s, const CompiledModel& c, const std::vector<int>& cols) {
  std::vector<double> lower, upper;
  for (int j : cols) {
    lower.push_back(c.col_lower[j]);
    upper.push_back(c.col_upper[j]);
  }
  set_bounds(s, cols, lower, upper);
}

std::vector<int> columns_of(const std::vector<Fix>& fixes) {
  std::vector<int> cols;
  for (const Fix& f : fixes) cols.push_back(f.col);
  return cols;
}

// The model's integer columns (the indicators' binaries among them) and the
// switches of its semi-continuous columns.
std::vector<int> integer_columns(const CompiledModel& c) {
  std::vector<int> cols;
  for (int j = 0; j < c.model_col; ++j)
    if (c.integrality[j] == kHighsVarTypeInteger) cols.push_back(j);
  for (const SemiSwitch& w : c.switches) cols.push_back(w.binary);
  return cols;
}

// The binaries that x (a value per user column at least) leans on: those of
// indicators whose rows fail, the switches of columns outside their domain.
std::vector<int> leaning(const Session& s, const CompiledModel& c, const double* x, double feasibility_tol) {
  std::vector<int> binaries = leaning_binaries(s.data, x, feasibility_tol);
  for (int z : leaning_switches(c, s.data, x, feasibility_tol, s.highs.units)) binaries.push_back(z);
  return binaries;
}

class Search {
 public:
  Search(Session& s, const CompiledModel& c, const ParamValues& p, const std::vector<int>& objectives,
         const std::function<RunLimits()>& options, const std::function<double()>& time_left, LevelOutcome& out)
      : s_(s), c_(c), p_(p), objectives_(objectives), options_(options), time_left_(time_left), out_(out),
        tolerance_(p.get_dbl(P_FeasibilityTol)) {}

  // The improving solutions of the runs so far, those that hold their
  // indicators kept (the best of them is the first candidate).
  void keep_exact(std::vector<Incumbent> found) {
    for (Incumbent& i : found) {
      if (!leaning(s_, c_, i.x.data(), tolerance_).empty()) continue;
      if (!has_best_ || c_.sense * i.objective < c_.sense * best_objective_) {
        has_best_ = true;
        best_objective_ = i.objective;
        best_x_ = i.x;
      }
      out_.incumbents.push_back(std::move(i));
    }
  }

  void run(int first_binary, double bound) {
    std::vector<Part> open;
    branch(open, {}, first_binary, bound);
    while (!open.empty()) {
      Part part = std::move(open.back());
      open.pop_back();
      if (!worth(part.bound)) {
        settle(part.bound);
        continue;
      }
      if (!solve(part, open)) {
        settle(part.bound);
        for (const Part& left : open) settle(left.bound);
        break;
      }
    }
    finish();
  }

 private:
  // Two parts below `parent`: the binary at 1, then at 0 (solved first).
  void branch(std::vector<Part>& open, const std::vector<Fix>& parent, int binary, double bound) {
    for (double value : {1.0, 0.0}) {
      Part part{parent, bound};
      part.fixes.push_back({binary, value});
      open.push_back(std::move(part));
    }
  }

  // Whether a part bounded by `bound` may still hold a better answer.
  bool worth(double bound) const {
    if (!has_best_) return true;
    double best = c_.sense * best_objective_;
    double allowance = std::max(p_.get_dbl(P_MIPGapAbs), p_.get_dbl(P_MIPGap) * std::fabs(best_objective_));
    return bound < best - allowance;
  }

  void settle(double bound) { bound_ = std::min(bound_, bound); }

  // Solves one part; false when the search has to stop (a limit, a stop
  // request or a status that ends it).
  bool solve(const Part& part, std::vector<Part>& open) {
    fix(s_, part.fixes);
    // HiGHS would take up its last answer, whose binary is still within the
    // tolerance of the bound it is now fixed at.
    s_.highs.check(Highs_clearSolver(s_.highs.get()), "Highs_clearSolver");
    RunLimits limits = options_();
    int status = run_model(s_, c_, p_, limits, objectives_, time_left_());
    // HiGHS's presolve may call a part infeasible that is not (one whose
    // switch's far end times the integrality tolerance passes the range's
    // near end): that stands with a proof or a search without presolve.
    if (status == kHighsModelStatusInfeasible) status = settle_answer(s_, c_, status, options_, objectives_);
    while (status == kHighsModelStatusOptimal && s_.stop_reason() == StopReason::None &&
           s_.submissions.lazy_allowed() && add_broken_lazy_rows(s_, c_, out_.incumbents, tolerance_))
      status = run_model(s_, c_, p_, options_(), objectives_, time_left_());
    keep_exact(s_.take_incumbents());
    std::vector<double> x;
    double objective = 0.0, bound = -INFINITY;
    bool solved = status == kHighsModelStatusOptimal && feasible_solution(s_.highs, c_.num_col, x);
    if (solved) {
      objective = Highs_getObjectiveValue(s_.highs.get());
      double b = 0.0;
      if (Highs_getDoubleInfoValue(s_.highs.get(), "mip_dual_bound", &b) == kHighsStatusOk && std::isfinite(b))
        bound = c_.sense * b;
    }
    unfix(s_, c_, columns_of(part.fixes));
    if (status == kHighsModelStatusInfeasible) return true;  // nothing in this part
    if (!solved || s_.stop_reason() != StopReason::None) {
      stop_ = s_.stop_reason();
      // Stopped after HiGHS finished its part: the search itself was cut short.
      stop_status_ = status == kHighsModelStatusOptimal ? kHighsModelStatusInterrupt : status;
      return false;
    }
    bound = std::max(bound, part.bound);
    std::vector<int> leans = leaning(s_, c_, x.data(), tolerance_);
    if (!leans.empty()) {
      branch(open, part.fixes, leans.front(), bound);
      return true;
    }
    settle(bound);
    if (!has_best_ || c_.sense * objective < c_.sense * best_objective_) {
      has_best_ = true;
      best_objective_ = objective;
      best_x_ = std::move(x);
    }
    return true;
  }

  // Leaves HiGHS holding the best answer: its integer columns fixed, solved
  // once more (without a time limit, as that solve is short). Without one,
  // HiGHS holds no answer.
  void finish() {
    bool interrupted = s_.stop_everything();
    if (interrupted && stop_status_ == 0) {  // a request that came after the last part
      stop_ = s_.model.stop_requested() ? StopReason::Terminate : StopReason::Signal;
      stop_status_ = kHighsModelStatusInterrupt;
    }
    bool stopped = stop_status_ != 0;
    out_.stop = stop_;
    int status = stopped ? stop_status_ : kHighsModelStatusInfeasible;
    if (has_best_) {
      std::vector<int> cols = integer_columns(c_);
      std::vector<double> values(best_x_.begin(), best_x_.begin() + c_.model_col);
      values.resize(c_.num_col, PMR_UNDEFINED);
      complete_switches(c_, values);
      for (double& v : values) v = std::nearbyint(v);
      std::vector<double> fixed;
      for (int j : cols) fixed.push_back(values[j]);
      set_bounds(s_, cols, fixed, fixed);
      s_.integers_held = true;
      s_.highs.check(Highs_clearSolver(s_.highs.get()), "Highs_clearSolver");
      set_start(s_.highs, best_x_);
      RunLimits limits = options_();
      s_.highs.set_double("time_limit", INFINITY);
      int held = interrupted ? run_stopped() : run_model(s_, c_, p_, limits, objectives_, INFINITY);
      keep_exact(s_.take_incumbents());
      if (!stopped) status = held;
      settle(c_.sense * best_objective_);
    } else {
      s_.highs.check(Highs_clearSolver(s_.highs.get()), "Highs_clearSolver");
    }
    out_.highs_status = status;
    if (has_best_ || stopped) out_.search_bound = c_.sense * bound_;
    s_.message(cat(c_.indicator_big_m > 0 ? "Indicator search: " : "Semi-continuous search: ", parts_message(), "\n"));
  }

  // After a stop request Session::run would not start HiGHS; HiGHS, run
  // directly, stops at once but still takes the start as its answer.
  int run_stopped() {
    s_.solve_call([](void* h) { return Highs_run(h); });
    return Highs_getModelStatus(s_.highs.get());
  }

  std::string parts_message() const {
    if (has_best_) return cat("best objective ", best_objective_, ", bound ", c_.sense * bound_);
    return stop_status_ != 0 ? std::string("stopped without a solution") : std::string("no solution");
  }

  Session& s_;
  const CompiledModel& c_;
  const ParamValues& p_;
  const std::vector<int>& objectives_;
  const std::function<RunLimits()>& options_;
  const std::function<double()>& time_left_;
  LevelOutcome& out_;
  double tolerance_;
  bool has_best_ = false;
  double best_objective_ = 0.0;
  std::vector<double> best_x_;
  double bound_ = INFINITY;
  StopReason stop_ = StopReason::None;
  int stop_status_ = 0;
};

}  // namespace

double indicator_tolerance(double tolerance, double feasibility_tol, double big_m) {
  if (!(big_m > 0) || big_m * tolerance <= 0.5 * feasibility_tol) return tolerance;
  return std::max(kFinestIntegralityTolerance, 0.5 * feasibility_tol / big_m);
}

std::vector<int> leaning_binaries(const ModelData& d, const double* x, double feasibility_tol) {
  const GeneralConstraints& g = d.gen;
  std::vector<int> binaries;
  for (int gc = 0; gc < g.size(); ++gc) {
    if (g.type[gc] != PMR_GENCONSTR_INDICATOR) continue;
    int z = g.var1[gc];
    if (std::fabs(x[z] - g.ival[gc]) >= 0.5 || row_failure(g, gc, x) <= feasibility_tol) continue;
    if (std::find(binaries.begin(), binaries.end(), z) == binaries.end()) binaries.push_back(z);
  }
  return binaries;
}

void hold_indicators(Session& s, const CompiledModel& c, const ParamValues& p, const std::vector<int>& objectives,
                     const std::function<RunLimits()>& options, const std::function<double()>& time_left,
                     LevelOutcome& out) {
  if (!c.is_mip() || (c.indicator_big_m <= 0 && c.switches.empty()) || s.outer) return;
  Search search(s, c, p, objectives, options, time_left, out);
  std::vector<Incumbent> found;
  found.swap(out.incumbents);
  search.keep_exact(std::move(found));
  if (out.stop != StopReason::None || out.highs_status != kHighsModelStatusOptimal) return;
  std::vector<double> x;
  if (!feasible_solution(s.highs, c.num_col, x)) return;
  std::vector<int> leans = leaning(s, c, x.data(), p.get_dbl(P_FeasibilityTol));
  if (leans.empty()) return;
  double bound = -INFINITY, b = 0.0;
  if (Highs_getDoubleInfoValue(s.highs.get(), "mip_dual_bound", &b) == kHighsStatusOk && std::isfinite(b))
    bound = c.sense * b;
  s.message(leans.front() < c.model_col
                ? "An indicator's binary within the integrality tolerance leaves its row unmet: the search splits on "
                  "such binaries\n"
                : "A semi-continuous variable's switch within the integrality tolerance leaves the variable outside "
                  "its domain: the search splits on such switches\n");
  search.run(leans.front(), bound);
}

void release_held_columns(Session& s, const CompiledModel& c) {
  if (!s.integers_held) return;
  unfix(s, c, integer_columns(c));
  s.integers_held = false;
}

}  // namespace pelmora::solve
