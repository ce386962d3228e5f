// One solve on the solving thread's stack: the HiGHS instance with its event
// handler, the user's callback, the log relay, what callbacks hand in, and the
// incumbents and counts gathered over the runs of HiGHS that the solve makes.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "callback/callback_lock.h"
#include "callback/context.h"
#include "callback/log_relay.h"
#include "callback/submissions.h"
#include "core/fork_locks.h"
#include "model/model.h"
#include "solve/highs_instance.h"
#include "solve/highs_options.h"
#include "solve/interrupt_signal.h"
#include "solve/memory_watch.h"
#include "solve/proofs.h"
#include "qp/slices.h"
#include "solve/solution_files.h"

namespace pelmora::solve {

class OuterLoop;
class RowsBeside;

// Why the last run was interrupted, if it was.
enum class StopReason : int {
  None, Terminate, Signal, Objective, BestBound, BestObjective, Cutoff, IterationLimit, SolutionLimit, MemoryLimit,
  Failure
};

struct Incumbent {
  std::vector<double> x;
  double objective;
  // All compiled columns, where the cutting-plane loop is to take the point
  // as its own (empty otherwise).
  std::vector<double> whole = {};
};

class Session {
 public:
  // `clock_start` is the moment the solve call began (Runtime counts from it);
  // `signal` says whether and from when Ctrl-C stops it; `solved` is the data solved for the
  // model when not its own (one scenario of it).
  Session(Model& model, std::chrono::steady_clock::time_point clock_start, SignalArm signal_arm,
          const ModelData* solved = nullptr);
  ~Session();

  Model& model;
  const ModelData& data;
  HighsInstance highs;  // made at its first use: many solves never run HiGHS
  callback::Submissions submissions;
  SignalWatch signal;

  double seconds() const;
  bool has_callback() const { return callback_.function != nullptr; }
  // Lazy constraints come from the callback: a MIP solution is one only once
  // the callback has seen it at MIPSOL and it keeps every lazy row given so
  // far. Only such solutions are kept and counted; the others are cut off.
  bool screens_solutions() const { return has_callback() && submissions.lazy_allowed(); }

  // HiGHS may take a start without checking it and report the point it
  // leads to: what HiGHS reports is a solution only where it keeps the
  // model's bounds, types and linear rows within FeasibilityTol and
  // IntFeasTol (x: one entry per variable; quadratic constraints are the
  // outer loop's to judge), those plus the rounding of its sums (going to
  // `rounding`, in the units HiGHS holds the model in: solve/evaluate.h);
  // FeasibilityTol in those units where they are larger.
  bool model_point(const double* x, double* rounding = nullptr) const;
  // Whether HiGHS reported a point in the last run that is none.
  bool refused_point() const { return refused_point_.load(); }

  // Calls the user's callback with the context filled in (model, RUNTIME, ...).
  void call_user(callback::CallbackContext& context);
  // A line of the library's own, sent like HiGHS's log lines.
  void message(const std::string& line);
  // Whether lines go anywhere (OutputFlag): a line costly to make is made only then.
  bool logs() const;

  // Runs HiGHS once. `objectives` are those optimised by this run (for
  // requests to stop one objective); `mip` tells a MIP search from an LP solve
  // (its node LPs report to POLLING, not SIMPLEX). Returns HiGHS's model status.
  int run(const RunLimits& limits, std::vector<int> objectives, bool mip);
  // Runs another HiGHS call that solves (body(instance) returns its status)
  // the way run() runs Highs_run: clocks reset, log delivered, failures raised.
  template <class Body>
  int solve_call(Body&& body) {
    prepare_call();
    int status = highs.as_run(body);
    finish_call();
    return status;
  }
  // A run of a solver apart from HiGHS (qp/proxqp/proxqp_solve.h) in the
  // place of run(): begins it as run() begins a run of HiGHS (false where
  // the solve is to stop before it), and between its slices asks for the
  // checks and the POLLING callback that HiGHS's interrupt callbacks would
  // bring (true: it is to stop; stop_reason() says why).
  bool begin_run_apart(const RunLimits& limits, std::vector<int> objectives);
  bool stop_between_slices();
  // The model's objective value for a value of HiGHS's objective (the
  // cutting-plane loop hands HiGHS the objective in a unit of its own).
  double model_objective(double highs_value) const;
  StopReason stop_reason() const { return static_cast<StopReason>(stop_.load()); }
  bool stop_everything() const;  // terminate or Ctrl-C
  // stop_everything(), the host's check asked first whatever its interval
  // (on the solve's own thread): before an answer that a stop turns into
  // INTERRUPTED, a stop the host already knows of counts as Ctrl-C would.
  bool stop_everything_now();
  // terminate or Ctrl-C, also one that came where HiGHS no longer looks (a
  // callback at the end of its run, a log line, between runs), becomes the
  // current run's stop reason when it has none yet. Returns the stop reason.
  StopReason note_stop_request();
  // Before a step of the solve's own that heeds no stop on the way (a large
  // model passed to HiGHS or copied): whether terminate or Ctrl-C has come,
  // which then becomes the stop reason (an earlier run's is set aside).
  bool stop_before_step();
  // What TimeLimit leaves of the solve (infinite without one).
  double seconds_to_limit() const;
  // A pass of a model to HiGHS heeds no stop either: each pass of many
  // entries (columns, rows and nonzeros) is timed, and the pace of the last
  // foresees the next.
  double foreseen_pass(double entries) const { return pass_pace_ * entries; }
  // Makes the pass (pass() passes `entries`) and returns its seconds.
  template <class Pass>
  double timed_pass(double entries, Pass&& pass) {
    auto began = std::chrono::steady_clock::now();
    pass();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    note_pass(entries, took);
    return took;
  }
  // Each solution counts once over the runs of a solve, also where a run
  // starts from one that an earlier run counted (a run solved again for
  // lazy constraints) or finds it again (a step of a pool search): HiGHS's
  // second report of it is neither counted, kept nor shown. start_count
  // marks where an optimisation (solve_level) begins, for the callbacks'
  // counts; forget_counted begins another objective (a level of several),
  // whose solutions are its own.
  void start_count();
  void forget_counted();
  // A complete start that keeps the model counts as the next run's first
  // solution, also when HiGHS finishes (in presolve) without reporting it.
  void count_start(Incumbent start);
  // Improving solutions seen in the last run, and all runs' counts.
  std::vector<Incumbent> take_incumbents();
  // A solution that the cutting-plane loop found itself between runs (x its
  // model columns), offered as a run's would be: shown to the callback at
  // MIPSOL (with `bound`, the loop's, as its OBJBND) and counted once, with
  // lazy constraints only where it keeps them all. Counted: it counts now,
  // and the caller keeps it; Before: counted by an earlier run (not shown or
  // counted again); Refused: a lazy row cuts it off.
  enum class Offered { Counted, Before, Refused };
  Offered offer_solution(const Incumbent& found, double bound);
  // The objective of the best solution counted by this optimisation (NAN: none).
  double best_counted() const;
  // The points (model columns) this optimisation counted, in order.
  std::vector<std::vector<double>> counted_points() const;
  // The same, or the value of no solution (infinite, worst in the model's sense).
  double best_or_none() const {
    double best = best_counted();
    return std::isnan(best) ? data.sense * INFINITY : best;
  }
  // Solutions of the last run that count: those found up to SolutionLimit.
  int solutions_in_run() const { return std::min(solutions_in_run_.load(), limits_.solution_limit); }
  double nodes_in_run() const { return nodes_in_run_; }
  // The bound that the last run of a MIP proved on HiGHS's objective (NAN or
  // infinite: none, also where HiGHS reported a point outside the model).
  double bound_in_run() const { return bound_in_run_; }
  // Whether the last run's answer passed HiGHS's final check only at a
  // tolerance widened to the rounding of its values (widen_final_check)
  // far beyond the one its search held: the bound it proved holds no better.
  bool checked_beyond_tolerance() const { return checked_beyond_tolerance_; }
  // Whether the last run's final check was widened at all (the answer may
  // still keep HiGHS's tolerance: solve/refuted_runs.h tells).
  bool widened_check() const { return widened_check_; }
  double iterations = 0, nodes = 0;
  int barrier_iterations = 0;
  bool proceed_ends_run = false;  // cbproceed ends the current run (multi-objective levels)
  size_t lazy_rows_in_model = 0;  // the first lazy rows collected that HiGHS's model holds
  int compiled_columns = 0;       // columns of the model HiGHS holds (a reformulation's included)
  // An LP's next run starts from a basis or start vectors given to HiGHS
  // (solve/warm_start.h), not from the start.
  bool lp_from_given_start = false;
  // Some of the user's rows reach HiGHS scaled down for a MIP's tightened
  // tolerance (solve/row_scale.h): their activities come from the point.
  bool rows_rescaled = false;
  // The best objective of a solution that HiGHS found in the last run and
  // dropped, its rows missing its tolerance by rounding alone (NAN: none):
  // its search then went on as if it had none, and answered worse.
  double dropped_in_run() const { return dropped_in_run_; }
  // The run's dropped solutions: each one's objective and how far it broke
  // HiGHS's rows or bounds, as HiGHS's log tells.
  struct Dropped {
    double objective, violation;
  };
  std::vector<Dropped> dropped_solutions() const;
  // HiGHS checks a solution given during its search of a model with
  // semi-continuous or semi-integer columns against its own form of the
  // model, which has more columns, and reads past the solution's end: such a
  // model takes solutions before a run only (its first start).
  bool search_takes_solutions = true;
  // The cutting-plane loop of a model with convex nonlinear parts: MIP
  // solutions that break them are not solutions of the model.
  OuterLoop* outer = nullptr;
  // HiGHS's own log lines are left out (a loop's rounds log a line of their own).
  bool quiet_highs = false;
  // The next QP run starts from the point and basis given to HiGHS (its QP
  // solver's hot start), not from a point of its own; the run clears it.
  bool qp_from_given_start = false;
  // Where that start is a hierarchy's earlier level's answer (qp/again.h),
  // from which HiGHS's QP solver sets out by factorising the rows tight
  // there, the seconds of the run's first slice (qp/slices.cpp; 0: the
  // usual); the run clears it.
  double qp_first_slice = 0.0;
  // Where each new incumbent is written as a file (SolFiles), if anywhere.
  SolutionFiles* solution_files = nullptr;
  // What the earlier runs of a pool search found (solve/pool_search.h): the
  // callbacks count its solutions and show its best objective and its bound,
  // so that their figures are those of the whole solve (NAN: none yet).
  struct EarlierRuns {
    int solutions = 0;
    double best = NAN, bound = NAN;
  } earlier;
  int shown_count(int in_run) const { return earlier.solutions + counted_before_run_ + in_run; }
  double shown_best(double in_run) const;
  double shown_bound(double in_run) const { return std::isnan(earlier.bound) ? in_run : earlier.bound; }
  // Callbacks count the nodes and LP iterations of the whole solve: those of
  // the runs before this one (the cutting-plane loop's, earlier levels') and
  // this run's so far.
  double shown_nodes(double in_run) const { return nodes + in_run; }
  double shown_iterations(double in_run) const { return iterations + in_run; }
  // The indicator search left the integer columns fixed (solve/exact_indicators.h).
  bool integers_held = false;
  // In a multi-scenario solve, the scenarios not finished yet (this one
  // included): the MIP callbacks' *_OPENSCENARIOS value.
  int open_scenarios = 0;
  // The runs solve restrictions of a model whose optimum stood (a pool
  // search's steps): their optima are not checked for unboundedness again.
  bool known_bounded = false;
  // The Farkas multipliers of the last proof of infeasibility that had them
  // (solve/settle.h), on the rows of the model HiGHS held: FarkasDual where
  // they hold on the user's rows (solve/certificates.h).
  std::vector<double> farkas;
  // The direction of the last proof that the objective improves without end
  // (solve/settle.h), on the columns of the model HiGHS held: UnbdRay where
  // it holds on the user's model (solve/certificates.h).
  std::vector<double> ray;
  // A run without the model's objective (infeasible_or_unbounded.h): its
  // points are neither incumbents nor shown to the callback.
  bool feasibility_only = false;

  // Event handler for HiGHS (all of HiGHS's callback kinds come here).
  void on_event(int type, const char* message, const void* data_out, void* data_in);

  // While `flag` (when not null) is set, the run on `highs` gives way: HiGHS
  // is interrupted without a stop reason (another instance has the answer),
  // as is a run apart from HiGHS between its slices (stop_between_slices).
  // Returns the flag it replaces.
  std::atomic<bool>* give_way_when(std::atomic<bool>* flag) { return give_way_.exchange(flag); }
  // The check of a continuous QP's rows and bounds beside its solvers
  // (qp/rows_beside.h), while the QP's level runs: the proofs that need a
  // point or Farkas multipliers of those rows wait for it (solve/settle.h).
  RowsBeside* rows_beside = nullptr;
  // Takes over `other` (its model solved) as `highs`; `other` gets the old one.
  void adopt(HighsInstance& other);
  // What the runs of an LP leave besides HiGHS's answer (solve/lp_methods.h).
  std::vector<double> barrier_x;  // the barrier's solution before crossover, when it converged
  int concurrent_winner = -1;     // the method whose answer a concurrent run took

 private:
  void attach();  // HiGHS's events on `highs` come to this session
  // A run of HiGHS's QP solver in slices (qp/slices.h); its status.
  int run_qp_in_slices();
  void prepare_call();
  void finish_call();
  void deliver_line(const std::string& line);
  bool should_interrupt(int type, const void* data_out);
  // Whether the soft memory limit is passed; fails past the hard one.
  bool memory_passed(bool whenever);
  void keep_incumbent(const Incumbent& found);  // under incumbent_lock_
  void count_point(const Incumbent& found);     // the same, for a point that is not the run's
  void periodic(int where, const void* data_out);
  void on_improving(const void* data_out);
  void widen_final_check();
  void note_dropped_solution(const char* message);
  int restore_tolerance_after_check(int status);
  // Shows a solution to the callback at MIPSOL; `count` is its number.
  void show_solution(const Incumbent& found, double best, double bound, double nodes, int count);
  // A screened solution after the callback saw it: kept and counted when it
  // keeps the lazy rows.
  void admit(Incumbent found);
  // Whether x was counted by this optimisation (under incumbent_lock_).
  bool counted_before(const double* x) const;
  // The best objective of the solutions kept in this run (or counted before
  // and reported again) and `value`.
  double best_kept(double value);
  // The better of two objective values in the model's sense.
  double better_value(double a, double b) const { return data.sense > 0 ? std::min(a, b) : std::max(a, b); }
  // A run may end on an answer HiGHS never reported as improving (another
  // point of the same objective, or one found in presolve): it is screened
  // at the end of the run.
  void screen_final_answer();
  void hand_over_solution(void* data_in);

  std::chrono::steady_clock::time_point start_;
  SolverCallback callback_;
  std::thread::id thread_;
  callback::LogRelay log_;
  callback::CallbackLock callback_lock_;
  mutable ForkRenewedMutex log_lock_;
  mutable ForkRenewedMutex incumbent_lock_;
  std::vector<Incumbent> incumbents_;
  std::vector<std::vector<double>> shown_;  // the points screened in this run
  std::vector<std::vector<double>> counted_;  // the points counted, in all runs since forget_counted
  size_t optimisation_start_ = 0;  // of them, those counted before the current optimisation
  int counted_before_run_ = 0;  // those the current optimisation counted before the current run
  // The best objective of the points counted before and reported again in this run.
  double best_again_ = NAN;
  double best_counted_ = NAN;  // see best_counted()
  Incumbent counted_start_;  // set by count_start
  bool counted_start_pending_ = false;  // to be counted by the next run
  bool counted_start_reported_ = true;  // HiGHS has reported the counted start (not counted twice)
  RunLimits limits_;
  std::vector<int> objectives_;
  bool mip_run_ = false;
  std::atomic<int> stop_{0};
  double pass_pace_ = 0.0;  // seconds per entry
  void note_pass(double entries, double seconds);
  std::atomic<int> solutions_in_run_{0};
  std::atomic<bool> refused_point_{false};
  double nodes_in_run_ = 0;
  double bound_in_run_ = NAN;
  // The rounding of the sums at the run's improving solutions, and HiGHS's
  // MIP feasibility tolerance before its final check was given it (NAN: as
  // it was).
  double rounding_in_run_ = 0.0;
  double tolerance_before_check_ = NAN;
  // The rows HiGHS holds in a MIP run of the cutting-plane loop: its check
  // sums their terms (the pieces, cuts and the user's rows, as scaled), not
  // the user's objective, which lives in an epigraph.
  LinearForm held_rows_;
  // The best objective of the run's solutions that HiGHS dropped for missing
  // its tolerance in its own check (NAN: none).
  double dropped_in_run_ = NAN;
  std::vector<Dropped> dropped_;  // under log_lock_
  bool checked_beyond_tolerance_ = false;
  bool widened_check_ = false;
  double last_periodic_[10] = {};
  std::string failure_;
  int failure_code_ = 0;
  QpSliceLog slice_log_;  // under log_lock_
  std::atomic<std::atomic<bool>*> give_way_{nullptr};
  MemoryWatch memory_;
  const double feasibility_tol_, integrality_tol_;
};

// Whether HiGHS's model status is an end the run reached by itself (an
// optimum, or a proof), not a stop.
bool is_finished_status(int status);

// Whether HiGHS's solution is the point x (up to HiGHS's postsolve noise).
bool same_point(const double* solution, const std::vector<double>& x);

// Adds the simplex (and QP) and barrier iterations of HiGHS's last run.
void add_iteration_counts(void* highs, double& iterations, int& barrier_iterations);

}  // namespace pelmora::solve
