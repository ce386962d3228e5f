// The user's callback while SCIP solves, through three plugins of the
// library's own that ScipSession includes (its plugin seam), all on the
// solve's thread, every call to the user through solve::Session::call_user:
//
//  - a constraint handler (scip/callback_screening.cpp), last of all in
//    SCIP's checks and enforcement. With lazy constraints (LazyConstraints 1)
//    every candidate solution comes to it before SCIP accepts it: it is shown
//    at MIPSOL (once) and refused while it breaks a lazy row given so far; the
//    lazy rows join SCIP's model as constraints at its next chance (an
//    enforcement or a separation round, or before the next run), and SCIP's
//    dual reductions (which could fix variables against rows still to come)
//    are off. At each separation round of a node's LP it shows the LP's
//    solution at MIPNODE; cuts given there become cuts of SCIP's LP (and of
//    its global cut pool), lazy rows constraints;
//  - an event handler (scip/callback_progress.cpp): solutions as SCIP
//    stores them (counted, and shown at MIPSOL without lazy constraints),
//    MIP progress at the start, at each new solution and then every
//    DisplayInterval seconds, POLLING at most every 0.05 seconds;
//  - a heuristic (scip/callback_solutions.cpp) that tries the solutions
//    given by cbSetSolution and cbUseSolution at its next call.
//
// After each call to the user, terminate and Ctrl-C interrupt SCIP, and a
// request to stop the level's objectives (cbStopOneMultiObj, cbProceed with
// several objectives) ends SCIP's run of that level. A failure inside a
// plugin is kept by the ScipSession and raised once SCIP returns.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "callback/context.h"
#include "scip/handover.h"
#include "scip/session.h"

namespace pelmora::scip {

class UserCallbacks;

// The plugins, each included with the callbacks as its data.
ConsHandler* include_screening(ScipSession& s, UserCallbacks& u);
void include_progress(ScipSession& s, UserCallbacks& u);
void include_given_solutions(ScipSession& s, UserCallbacks& u);

// Runs body() inside one of SCIP's callbacks: a failure is kept by the
// session (and raised once SCIP returns), never thrown through SCIP.
Retcode guarded(ScipSession& s, const std::function<void()>& body);

class UserCallbacks {
 public:
  UserCallbacks(solve::Session& host, const ModelData& d);

  // Includes the plugins that the callback needs into `s` (none without a
  // callback); the ScipSession's plugin seam calls it.
  void include(ScipSession& s);
  // The variable map, once the model is handed over.
  void attach(const ScipModel& m) { model_ = &m; }
  // Goes on from the solutions (model columns) that the cutting-plane loop
  // counted and showed, `best` the best objective among them: they are
  // neither counted nor shown again, and the counts go on from them.
  void go_on_from(std::vector<std::vector<double>> counted, double best);

  // What one run of SCIP optimises: the objectives (for requests to stop
  // them), its value at a point of the model's columns, the weight of the
  // quadratic objective in it (for the solutions given). `new_level` starts
  // the count of solutions afresh (a level's solutions are its own); the run
  // takes `solution_limit` solutions (SolutionLimit, or what is left of it).
  // Called before each SCIPsolve, with SCIP holding the original problem:
  // the lazy rows given so far join it.
  struct Run {
    std::vector<int> objectives;
    std::function<double(const double*)> value;
    double q_weight = 1.0;
    bool several_objectives = false;
  };
  void begin_run(Run run, bool new_level, int solution_limit);
  // Whether a request to stop the objectives of the run ended it (or came
  // before it began: then SCIP need not run at all).
  bool objectives_stopped() const { return objectives_stopped_; }

  // A pool search's runs show, at MIP and MIPSOL, the bound of the solve
  // they follow (NAN: SCIP's own).
  void hold_bound(double bound) { held_bound_ = bound; }

  // Whether x (the model's columns) keeps every lazy row given so far,
  // within FeasibilityTol relative to the size of the row's terms where that
  // exceeds 1 (as SCIP measures its rows).
  bool keeps_lazy_rows(const double* x) const;

  // ---- for the plugins ----
  solve::Session& host() { return host_; }
  ScipSession& session() { return *session_; }
  // Whether the plugins have a model to show (once it is handed over).
  bool active() const { return model_ != nullptr; }
  bool screens() const { return screens_ && active(); }

  // The model's columns at `sol` (null: SCIP's current LP or pseudo solution).
  std::vector<double> point(Sol* sol) const;
  // A solution's x from point() as it is read back (scip/results.h): moved
  // into its domains, mended where it misses FeasibilityTol; whether it
  // keeps the model then.
  bool settled(std::vector<double>& x) const;

  // A candidate solution before SCIP accepts it (null: SCIP's LP or pseudo
  // solution): shown at MIPSOL the first time (settled: one that does not
  // keep the model within FeasibilityTol is not shown); whether it keeps the lazy
  // rows. Once the run is stopped (terminate, Ctrl-C, a request to stop its
  // objectives) or has its solutions, a candidate not shown yet is refused
  // unshown: only a solution the callback has seen counts.
  bool screen(Sol* sol);
  // Whether the run is stopped or has its solutions (SCIP is stopping too).
  bool stopping() const;
  // A solution SCIP stored: counted (once over the runs of a level, none
  // past the run's solution limit, none that settled() refuses), and shown
  // at MIPSOL when no lazy constraints screen solutions.
  void stored(Sol* sol);
  // MIPNODE with SCIP's LP solution; returns the SCIP_RESULT of the cuts and
  // lazy rows given there.
  int node();
  // MIP progress and POLLING, as SCIP's events pass by.
  void progress();
  // The lazy rows not yet in SCIP's model become constraints of its
  // transformed problem (during the solve); whether any did.
  bool hand_over_lazy_rows();
  // SCIP's values of its variables of the model (the model's columns and the
  // reformulation's, SCIP's units) at the last point shown at MIPNODE or
  // MIPSOL, which complete the solutions given (empty: none yet).
  const std::vector<double>& last_shown() const { return last_shown_; }
  const ScipModel& model() const { return *model_; }
  const ModelData& data() const { return data_; }
  double q_weight() const { return run_.q_weight; }

 private:
  // Calls the user, then heeds terminate, Ctrl-C and requests to stop.
  void call(callback::CallbackContext& context);
  void heed_requests();
  // SCIP's values of its variables of the model at `sol`, kept as the last point shown.
  void keep_shown(Sol* sol);
  void show_solution(const std::vector<double>& x, double objective, double best, int count);
  void mip();
  void add_cut(const callback::UserRow& row, bool& infeasible);
  double bound() const;
  double better(double a, double b) const { return data_.sense > 0 ? std::min(a, b) : std::max(a, b); }
  double nodes() const;

  solve::Session& host_;
  const ModelData& data_;
  ScipSession* session_ = nullptr;
  const ScipModel* model_ = nullptr;
  ConsHandler* handler_ = nullptr;
  bool screens_ = false;
  Run run_;
  bool objectives_stopped_ = false;
  double held_bound_ = NAN;
  int count_ = 0;   // the solutions stored, over the runs of a level
  int count_in_run_ = 0, solution_limit_ = 0;
  double best_;     // their best objective (the level's)
  std::vector<std::vector<double>> shown_, counted_;
  std::vector<double> last_shown_;
  size_t lazy_in_original_ = 0, lazy_in_run_ = 0;  // lazy rows handed over for good, and in this run
  double last_mip_ = -1.0, last_polling_ = -1.0;
};

}  // namespace pelmora::scip
