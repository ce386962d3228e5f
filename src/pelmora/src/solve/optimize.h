// PMRoptimize on the C++ side.
#pragma once

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "reformulate/reformulation.h"
#include "convex/forms.h"
#include "scip/interior_point.h"
#include "scip/routing.h"
#include "solve/compiled_model.h"
#include "solve/hierarchy.h"

namespace pelmora::solve {

class CheckStop;
class OuterLoop;
class SolutionFiles;

// Applies pending changes, solves the committed model through HiGHS and
// stores the results on the model (also when the solve stops early). A model
// with scenarios has each of them solved (solve/scenarios.h).
// `solution_files`, when given, receives each new incumbent.
void optimize(Model& model, SolutionFiles* solution_files = nullptr);

// When and how the solve call began: Runtime counts from `clock_start`,
// `signal` says whether and from when Ctrl-C stops it, `solution_files` (when given) receives
// each new incumbent.
struct SolveStart {
  std::chrono::steady_clock::time_point clock_start;
  SignalArm signal;
  SolutionFiles* solution_files = nullptr;
};

// The results of a solve that a stop ended in the checks before its solvers
// (solve/check_stop.h): `status`, no point.
std::unique_ptr<Solution> stopped_in_check(int status, const SolveStart& start);

// One solve among several of a call (the scenarios of a model).
struct SolveRun {
  double seconds_left = INFINITY;  // the time a single objective's solve may take
  int open_scenarios = 0;          // what the MIP callbacks report as still open
  std::string heading;             // a log line before the solve
};

// Data to be solved for a model (its own committed data, or data derived
// from it), compiled for HiGHS with what its solve needs: the reformulation,
// the objective levels, the outer approximation. Refuses (at construction)
// what cannot be solved. `data` must outlive it. The convexity check asks
// `stop` (where given) on the way, and may end the construction with
// CheckStopped.
class PreparedSolve {
 public:
  PreparedSolve(Model& model, const ModelData& data, CheckStop* stop = nullptr);
  ~PreparedSolve();

  // Solves (once) with the model's parameters, callback and warm start.
  std::unique_ptr<Solution> solve(const SolveStart& start, const SolveRun& run = SolveRun());

 private:
  // The model's time left at `clock_start` plus `seconds`.
  double seconds_left(const SolveStart& start, const SolveRun& run, double seconds) const;
  // SCIP solves the model where the loop left `results` (of the solve that
  // `last` ends) without a proved answer, for `why`; with no time left the
  // solve ends at TIME_LIMIT and `results` stand (null is returned).
  std::unique_ptr<Solution> hand_over(Session& s, double seconds_left, const LevelOutcome& last, Solution& results,
                                      const std::string& why);
  // Compiles the model for HiGHS and the cutting-plane loop: at
  // construction, or where SCIP, which was to solve first, failed.
  void prepare_loop(CheckStop* stop = nullptr);
  // The interior-point solve, first for a continuous convex model: its
  // answer, where it ends the solve (an optimum, a stop), else null with
  // the loop prepared and `found` holding its point where it has one.
  std::unique_ptr<Solution> solve_interior_point_first(Session& s, const SolveStart& start, const SolveRun& run,
                                                       double began, std::vector<double>& found);
  // The solve's results, not to hold a worse point than `found` (the
  // interior-point solve's, which keeps the model; empty: none).
  void keep_better_point(Session& s, std::unique_ptr<Solution>& results, const std::vector<double>& found);

  Model& model_;
  const ModelData& data_;
  bool multi_ = false;
  bool approximate_ = false;  // the cutting-plane loop solves it
  double q_weight_ = 1.0;     // the quadratic objective's weight in HiGHS's
  scip::Route scip_route_;    // SCIP solves it first where it says so
  bool interior_point_first_ = false;  // the interior-point solve first (scip/routing.h)
  convex::ConvexParts interior_parts_; // its convex parts
  Hierarchy hierarchy_;
  reformulate::Reformulation extra_;
  CompiledModel compiled_;
  std::unique_ptr<OuterLoop> outer_;
};

}  // namespace pelmora::solve
