// One optimisation of the current objective: the emulated root-node rounds of
// a MIP solved with a callback, then HiGHS's run, repeated while lazy
// constraints from the callback or the cuts of the outer approximation
// (solve/outer_loop.h) cut off its answer.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "params/param_table.h"
#include "solve/outer_loop.h"
#include "qp/proxqp/proxqp_solve.h"
#include "solve/session.h"
#include "qp/run_start.h"

namespace pelmora::solve {

struct CompiledModel;

struct LevelOutcome {
  std::vector<int> objectives;  // the objective numbers optimised
  int highs_status = 0;
  StopReason stop = StopReason::None;
  RunLimits limits;
  double nodes_in_run = 0;
  int solutions_in_run = 0;
  std::vector<Incumbent> incumbents;  // improving solutions of every run of the level
  ApproximationOutcome approximation;
  double search_bound = NAN;  // the bound of the indicator search (solve/exact_indicators.h), when it ran
  // HiGHS holds another form (solve/scaled_qp.h, qp/again.h): with
  // rows_from_point the row activities come from the point, and where
  // column_scale is set, a column's value is HiGHS's times its scale;
  // HiGHS's objective is the model's times objective_scale, so its duals
  // are too (and its reduced costs times the column's scale).
  bool rows_from_point = false;
  std::vector<double> column_scale;
  double objective_scale = 1.0;
  // A QP answered apart from HiGHS (qp/choice.h): its point and
  // duals stand for the form HiGHS holds (scaled as column_scale and
  // objective_scale say), whose own answer is not used.
  std::optional<QpAnswer> apart;
  // The tightest bound on the objective that the runs proved: each solves a
  // relaxation of the model (lazy rows and cuts added), and a run stopped
  // early may prove less than one before it (NAN: none).
  double proved_bound = NAN;
};

// The tighter of two bounds on an objective of sense `sense` (1 minimise);
// one that is infinite or NAN proves nothing (NAN: neither proves anything).
double tighter_bound(double a, double b, int sense);

// The best of `found` that keeps every row of `rows` (lazy constraints), or null.
const Incumbent* best_keeping(const std::vector<Incumbent>& found, const std::vector<callback::UserRow>& rows,
                              int sense, double tolerance);

// The lazy rows that the callback gave and HiGHS's model does not hold yet
// join it, with a log line; false when there are none.
bool add_fresh_lazy_rows(Session& s);

// When HiGHS's answer breaks a lazy constraint that the callback gave, the
// collected rows that HiGHS's model does not hold yet join it, the best of
// `found` that keeps them becomes the start, and true asks for another run.
bool add_broken_lazy_rows(Session& s, const CompiledModel& c, const std::vector<Incumbent>& found, double tolerance);

// Whether HiGHS's answer is a point outside the model (Session::model_point)
// that it reported in its last run.
bool answer_outside_model(Session& s);

// Whether HiGHS's answer is one of `found` and keeps every lazy row given so
// far (a solution the callback has seen).
bool answer_kept(Session& s, const std::vector<Incumbent>& found);

// `objectives` are the objective numbers optimised (for stop requests);
// `seconds_left` bounds the time of all runs together, as NodeLimit and
// IterationLimit of `p` bound their nodes and iterations; `first_level` (the
// first or only level of a solve) gives the model's MIP starts to HiGHS and
// keeps Cutoff, BestObjStop and BestBdStop, which concern the model's
// objective or its highest priority. `earlier` (a hierarchy's continuous QP
// level after the first): the earlier level's answer, where HiGHS's QP solver
// starts (qp/again.h).
LevelOutcome solve_level(Session& s, const CompiledModel& c, const ParamValues& p, const std::vector<int>& objectives,
                         double seconds_left, bool single_objective, bool first_level,
                         const QpRunStart* earlier = nullptr);

}  // namespace pelmora::solve
