// The cutting-plane loop that solves a model with convex nonlinear parts on
// HiGHS (convex/approximation.h): the relaxation is solved, cuts at its
// answer join the model, and it is solved again until the answer keeps every
// convex part within the tolerances.
//
// A continuous model is a sequence of LP rounds. A model with integers first
// runs LP rounds on its continuous relaxation; then each MIP run is a round of
// the re-solve loop that lazy constraints use: its answer gets cuts, and its
// integer values fixed give a continuous model whose LP rounds find the best
// point for them (a solution keeping everything, and cuts where it matters).
// The loop ends when the best solution is within MIPGap of the MIP's bound.
// The solutions are those HiGHS reports that keep every convex part and the
// points the loop finds itself, shown to the callback and counted alike
// (Session::offer_solution); lazy rows that the callback gives at them join
// HiGHS's model before its next run.
//
// Rounds are limited by BarIterLimit and the time by TimeLimit; the user's
// limits (time, nodes, iterations, solutions, memory, Cutoff, BestObjStop,
// BestBdStop) end the loop with their status, terminate and Ctrl-C with
// INTERRUPTED, always with the best solution counted. Each round logs one
// line: its number, the cuts it adds, the largest violation and the bound
// (the relaxation's objective value).
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convex/approximation.h"
#include "scip/interior_point.h"
#include "solve/highs_options.h"
#include "solve/objective_unit.h"
#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;
struct LevelOutcome;

enum class Verdict { Converged, Stopped, Limit, Failed, Unbounded };

// What the loop leaves for the results.
struct ApproximationOutcome {
  bool used = false;
  Verdict verdict = Verdict::Converged;
  std::string why;                  // why it stopped short, for the log
  std::vector<double> x;            // the point to report (all compiled columns); empty: none
  bool from_last_run = false;       // x is the answer of HiGHS's last run (its duals belong to it)
  double bound = NAN;               // the tightest bound the MIP runs proved (NAN: none)
  // The status of the user's limit that ended the loop (Verdict::Limit); 0
  // where the loop stopped short by itself (its rounds, a stall).
  int limit_status = 0;
  size_t incumbents_seen = 0;       // of the level's incumbents, those the loop has taken in
};

class OuterLoop {
 public:
  // `cost`: the compiled model's costs.
  OuterLoop(const ModelData& d, const std::vector<double>& cost, std::unique_ptr<convex::Approximation> approximation,
            const ParamValues& p);

  const convex::Approximation& approximation() const { return *approx_; }
  // Whether the bounds of HiGHS's runs rest on cuts all known valid.
  bool proves_bounds() const { return !suspect_cuts_; }
  // HiGHS's objective is the model's divided by this (solve/objective_unit.h).
  double objective_unit() const { return unit_.scale(); }
  // The compiled costs of a linear objective in its unit, before HiGHS gets
  // the model (not with several objectives).
  void scale_linear_objective(std::vector<double>& cost, double& offset) { unit_.scale_linear_objective(cost, offset); }

  // Before a MIP run: HiGHS holds the objective's pieces and cuts to its
  // primal tolerances, which lower its bound by about as much per piece in
  // its objective; they are made fine enough for MIPGap. A model whose
  // quadratic objective counts columns in units far apart (outer_loop.cpp)
  // gets finer primal, dual and integrality tolerances still.
  void tighten_run_tolerances(HighsInstance& highs) const;

  // The points for an answer's integer values come from the interior-point
  // solve of the model with them fixed, `parts` the model's convex parts as
  // found (not centred): for a model it takes whole (its quadratic parts,
  // rows and bounds; no SOS, no general constraints but norms, one objective).
  void take_exact_steps(convex::ConvexParts parts) {
    exact_parts_ = std::make_unique<convex::ConvexParts>(std::move(parts));
  }

  // A row that keeps the objective no worse than `limit` (a pool search's),
  // in the unit HiGHS's objective is in and rescaled with it.
  void add_objective_limit(Session& s, double limit);

  // QCPi of each quadratic constraint at v (all compiled columns), from the
  // row duals of HiGHS's last run.
  std::vector<double> multipliers(const double* v, const std::vector<double>& row_dual) const;

  using Options = std::function<RunLimits()>;

  // A continuous model solved: LP rounds until the answer keeps the convex
  // parts. Returns HiGHS's status of the last run; `out` tells the rest.
  int solve_continuous(Session& s, const CompiledModel& c, const Options& options,
                       const std::vector<int>& objectives, ApproximationOutcome& out);
  // LP rounds on the relaxation of a model with integers, before its MIP runs.
  void relaxation_rounds(Session& s, const CompiledModel& c, const Options& options,
                         const std::vector<int>& objectives);
  // After a MIP run of `level` (its status, stop, counts and solutions so
  // far): true when the cuts or lazy rows it added ask for another run. The
  // solutions the loop finds join level.incumbents; level.approximation is
  // filled when the loop ends.
  bool after_mip_run(Session& s, const CompiledModel& c, const Options& options, LevelOutcome& level);
  // Forgets the points found, before a solve of the same model with more
  // rows (a step of a pool search), whose answer may be worse than them.
  // Forgets the bound the runs proved, before a solve of the model with
  // bounds of the library's own raised (the runs solved a restriction of it).
  void forget_bound() { bound_ = NAN; }
  void forget_solutions() {
    best_ = Incumbent{};
    bound_ = NAN;
    stall_gap_ = INFINITY;
    stalled_runs_ = 0;
    idle_runs_ = 0;
    smallest_violation_ = INFINITY;
  }

 private:
  struct Rounds {
    int highs_status = 0;
    Verdict verdict = Verdict::Failed;
    std::string why;
    int limit_status = 0;       // see ApproximationOutcome
    std::vector<double> point;  // all compiled columns, when converged
    double bound = NAN;         // the relaxation's objective value at it
    bool ray_uncut = false;     // Unbounded along a ray that no cut stops
  };
  Rounds lp_rounds(Session& s, const CompiledModel& c, const Options& options, const std::vector<int>& objectives);
  // The round and time limits; `status` is TIME_LIMIT at the time limit, 0
  // at the round limit (the loop's own).
  bool limit_reached(Session& s, std::string& why, int& status) const;
  // Adds the cuts to HiGHS's model, but those fit_for_highs leaves out and
  // those that remove the best solution.
  void add_cuts(Session& s, std::vector<callback::UserRow> cuts, std::vector<int> owners);
  // Whether `cut` cuts off the best solution (logged with the convex row
  // whose whole-row cut it is, `owner`, or -1 for a piece's): it is not valid.
  bool removes_best(Session& s, const callback::UserRow& cut, int owner) const;
  // Takes out of a cut the coefficients HiGHS would drop; false when that
  // cannot keep it valid, or its numbers are too large for HiGHS (it is left
  // out).
  bool fit_for_highs(callback::UserRow& cut) const;
  void log_round(Session& s, size_t cuts, double violation, double bound) const;
  // The best point keeping everything for the integer values of v, offered
  // as a solution.
  void fixed_integer_point(Session& s, const CompiledModel& c, const Options& options, LevelOutcome& level,
                           const std::vector<double>& v);
  // The same by the interior-point solve (scip/interior_point.h), where the
  // loop takes exact steps: false where it gives no point, for LP rounds to
  // find one. Its optimum is kept for exact_cuts.
  bool exact_point(Session& s, LevelOutcome& level, const std::vector<double>& v);
  // The interior-point solve of the model with the columns `fixed` (per
  // model column, NAN: free; empty: none) held, its integers relaxed.
  scip::InteriorPointAnswer interior_point(Session& s, std::vector<double> fixed) const;
  // Its optimum (all compiled columns, the lifting's completed); empty: none.
  std::vector<double> exact_optimum(Session& s, std::vector<double> fixed) const;
  // The supporting cuts at the last exact step's optimum (none without one),
  // and those cuts appended to `cuts` (their `owners` too).
  std::vector<callback::UserRow> exact_cuts(std::vector<int>& owners) const;
  void add_exact_cuts(std::vector<callback::UserRow>& cuts, std::vector<int>& owners) const;
  // Whether the best solution is within MIPGap or MIPGapAbs of the bound (or
  // of the rounding of its value).
  bool within_gap() const;
  // After a MIP run: whether the gap, near what the cuts resolve, has not
  // closed by much over the last runs.
  bool gap_stalled();
  // Whether the bound passed the best solution by more than the gap allows:
  // one of HiGHS's runs proved what is not so.
  bool bound_passed_best() const;
  // After a MIP run (`moved`: it moved the bound, found a better solution,
  // brought its answer's violation below the earlier ones' or brought lazy
  // rows): whether the last runs in a row moved nothing.
  bool idle(bool moved);
  // Ends the loop; a stop at a limit is logged with its reason.
  void finish(Session& s, ApproximationOutcome& out, Verdict verdict, std::string why) const;
  // A point (all compiled columns) that keeps every convex part: a solution
  // where it keeps the model's bounds, types and rows (its norms settled,
  // its integers rounded where that keeps it), offered to the session and
  // kept when it counts. False when its norms cannot be settled.
  bool offer(Session& s, LevelOutcome& level, std::vector<double> point);
  // Takes in the level's solutions that the loop has not seen: the best
  // becomes the loop's.
  void take_in(LevelOutcome& level);
  void make_best(const Incumbent& found);
  // Where a lazy row given later cuts off the best solution, the best of
  // the level's that keep them all takes its place.
  void keep_lazy_best(Session& s, const LevelOutcome& level);
  // Whether a limit of the user's ends the loop after its solutions and
  // bound changed (sets `status` and `why`): solutions, Cutoff, BestObjStop,
  // BestBdStop.
  bool user_limit_reached(const LevelOutcome& level, int& status, std::string& why) const;
  // After solutions were offered: a stop, the lazy rows the callback gave
  // at them (they join HiGHS's model; `lazy` is set), a limit, or the best
  // within the gap. True when the loop ended.
  bool ends_after_offers(Session& s, LevelOutcome& level, bool& lazy);
  // Ends the loop with the best solution; `status` that of a user's limit.
  bool end_with_best(Session& s, LevelOutcome& level, Verdict verdict, std::string why, int status = 0);
  // The cuts solve a norm 2 constraint as its convex side, result >= norm.
  // Where v leaves a result above its norm, it is set to the norm if that
  // keeps the model and does not worsen the objective; else the row that
  // cannot be settled (-1: all are).
  int settle_norms(std::vector<double>& v) const;

  // Whether the model's objective falls without end along `ray` (all
  // compiled columns; its model columns count).
  bool objective_falls_along(const std::vector<double>& ray) const;
  // The objective at v (all compiled columns) with its integer columns
  // rounded (NAN: not finite): the size of the solutions to come.
  double rounded_objective(const std::vector<double>& v) const;
  // Keeps the objective's unit near its size, before cuts at v are made;
  // true when it moved (v's values with it, and HiGHS's model given anew).
  bool follow_objective(Session& s, std::vector<double>& v, double bound);

  // Below the tolerances, cuts are still made from this fraction of them on,
  // while the relaxation's objective keeps moving (or the gap stays open).
  static constexpr double kRefinement = 1e-3;

  const ModelData& data_;
  std::unique_ptr<convex::Approximation> approx_;
  ObjectiveUnit unit_;
  int round_limit_;
  double time_limit_;
  double mip_gap_, mip_gap_abs_, integrality_tol_, feasibility_tol_;
  double round_tolerance_;  // HiGHS's primal feasibility tolerance in the LP rounds
  bool units_apart_;        // the quadratic objective counts columns in units far apart
  int rounds_ = 0;
  int unbounded_runs_ = 0;  // MIP runs answered unbounded so far
  int rescaled_runs_ = 0;   // MIP runs in a row gone again with rows scaled
  // The relaxation's rounds found a ray along which no convex part grows
  // (the model is unbounded where it has a point): only then do MIP runs
  // answered unbounded end the loop so.
  bool ray_uncut_ = false;
  double bound_ = NAN;  // see ApproximationOutcome::bound
  // A cut made cut off a solution of the model: the runs' bounds rest on
  // cuts that are not known valid, and none is taken as proved.
  bool suspect_cuts_ = false;
  // The relaxation's converged answer (all compiled columns), offered as a
  // solution after the MIP run that follows; empty: none.
  std::vector<double> relaxed_answer_;
  double rounded_value_ = NAN;  // rounded_objective of the relaxation's last answer
  std::unique_ptr<convex::ConvexParts> exact_parts_;  // see take_exact_steps; null: LP rounds
  std::vector<double> exact_x_;  // the last exact step's optimum (model columns); empty: none
  bool solved_relaxation_ = false;  // the interior-point solve gave the relaxation's cuts
  Incumbent best_;      // the best solution counted (whole: all compiled columns); x empty: none
  double stall_gap_ = INFINITY;  // the gap when it last halved (gap_stalled)
  int stalled_runs_ = 0;         // MIP runs since
  int idle_runs_ = 0;            // MIP runs in a row that moved nothing (idle)
  double smallest_violation_ = INFINITY;  // of the MIP runs' answers, the smallest largest violation
  std::vector<std::pair<int, int>> row_cuts_;  // (HiGHS row, convex row) of each whole-row cut
};

}  // namespace pelmora::solve
