// A continuous QP solved again where HiGHS's QP solver failed on it.
//
// HiGHS's QP solver now and then fails on a convex QP that has an optimum,
// most often where columns lack a bound, Q is singular or its entries lie
// far below the solver's regularisation: it ends with an error, with "not
// set" (taking the objective for non-convex), with "unbounded" or
// "infeasible" that no proof upholds (solve/settle.h), with "optimal" at a
// point that solve/qp_optimality.h does not prove optimal, or it cycles
// without end. Every run of it is therefore capped at 10000 QP iterations
// plus 100 per column and row. The QP is then solved by the solvers of
// qp/choice.h that have not run yet, and where they prove nothing,
// again in another form, on which HiGHS's QP solver is far steadier: every row becomes an equality
// with a slack column of its own that carries the row's sides as bounds,
// the columns and the objective are scaled by powers of 2 (the solver has
// no scaling of its own and absolute tolerances), and a proximal term
// rho/2 |x - centre|^2 (rho small against the objective's entries) makes
// the objective strictly convex. Each run moves the centre to its answer
// and starts from the last one's answer (its point and active set), and
// the answer stands once solve/qp_optimality.h proves it optimal for
// the QP itself. Where the scaled form proves nothing, the runs are made
// again in the QP's own scale; where that proves nothing either, the
// status is unknown: SUBOPTIMAL with HiGHS's point where that keeps the
// model, else NUMERIC.
//
// A large QP whose Q involves few of the columns is solved by those runs
// first, in the QP's own form (qp/choice.h).
//
// A hierarchy's level whose objective is a QP (solve/hierarchy.h) starts
// HiGHS's QP solver from the earlier level's answer, before the others:
// its allowance row leaves the QP a sliver around the earlier level's
// optimal face, on which PIQP needed 60 to 70 iterations where the QP
// without it took 12, while the active set steps from the earlier vertex
// to the optimum in a few (8 to 12 on 2,000 columns, 1,000 rows). Not
// where that face is large: the active set would step across it (on a
// face of 1,800 free directions PIQP took its usual 15 iterations). That
// run has a budget, after which the other solvers take over.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "solve/level.h"
#include "qp/basis_file.h"
#include "qp/choice.h"
#include "qp/run_start.h"
#include "solve/scaled_qp.h"
#include "solve/session.h"
#include "qp/work_deadline.h"

namespace pelmora::solve {

// The runs of a continuous QP's level (solve/level.cpp) beyond HiGHS's first,
// on the QP as ScaledQp hands it over (and proved by it). An answer solved
// again leaves the instance of its last run in `s.highs`; its rows are the
// slack form's, so `rows_from_point` is set (the row activities come from the
// point). Otherwise `s.highs` keeps HiGHS's own answer. Every run counts in
// IterCount and within the limits `options` gives.
class QpSecondWay {
 public:
  // `qp` holds the QP as HiGHS has it (scaled) and proves its answers.
  // Whether HiGHS's QP solver goes first from the earlier level's answer
  // `start` on the QP `f`: where that level's optimal face spans at most
  // kFewFreeDirections of f's columns (QpRunStart::free_directions).
  static bool starts_from(const QpRunStart& start, const LinearForm& f);
  // `from_earlier_level`: HiGHS's QP solver runs first, from the earlier
  // level's answer (start_from).
  QpSecondWay(Session& s, ScaledQp& qp, std::function<RunLimits()> options, const std::vector<int>& objectives,
              bool from_earlier_level = false);

  // Before HiGHS's run: the solvers that go before it (qp/choice.h).
  // The status that ends the level (an optimum it proved, a stop or a
  // limit), or nothing: HiGHS's QP solver runs.
  std::optional<int> first_run(LevelOutcome& out);
  // Whether PIQP runs first; whether it runs before HiGHS's QP solver.
  bool piqp_first() const { return is_piqp(order_.front()); }
  bool piqp_before_highs() const {
    auto highs = std::find(order_.begin(), order_.end(), QpSolver::Highs);
    return std::any_of(order_.begin(), highs, is_piqp);
  }
  // Whether PIQP, first, was put off till after the proximal runs (its
  // iterations foreseen slow): others ran before it then.
  bool piqp_put_off() const { return put_off_; }
  // Where PIQP runs before HiGHS's QP solver, the run of the rows and bounds
  // alone (solve/settle.h) waits for it: `phase_one` runs it once PIQP has
  // run a while, or where PIQP proved nothing, before the next solver
  // (PIQP's iterations find a QP without a point as soon as the phase one
  // does; ProxQP's and HiGHS's do not). Its status ends the level where it
  // is neither kHighsModelStatusUnknown nor kHighsModelStatusOptimal (a
  // point keeps the rows and bounds).
  void phase_one_after_piqp(RowsAlone phase_one) { phase_one_ = std::move(phase_one); }
  // Where the rows and bounds are checked beside the solvers instead
  // (qp/rows_beside.h), whose answer ends the level as it comes: PIQP asks
  // no phase one on its way and none follows it; the dual over the rows
  // and the projected steps, which tell a QP without a point by their
  // dual's growth, still ask `phase_one`, which waits for that answer.
  void rows_checked_beside() { rows_beside_ = true; }
  // Caps the QP iterations of HiGHS's coming run (its options set) at 10000
  // plus 100 per column and row, where its own limit is higher: a cycling
  // run stops there.
  void cap_run();
  // Before that run (its options set), where HiGHS's QP solver goes first
  // from an earlier level's answer: gives HiGHS that start, and limits the
  // run to its budget, kBudgetShare of the `earlier_seconds` the solve took
  // before the level, at least kLeastBudget (within the time left).
  void start_from(const QpRunStart& start, double earlier_seconds);
  // After that run: one stopped at the cap or at its budget is solved again;
  // where that proves nothing, the answer is unknown. The status that follows.
  int after_run(int status, LevelOutcome& out);
  // After the answer is settled: an optimum that misses the optimality
  // conditions and a failure of HiGHS's QP solver are solved again, unless
  // that was after the run. An optimum that the second way does not prove
  // becomes unknown.
  int after_settle(int status, LevelOutcome& out);

 private:
  // Caps the coming run of `highs` as cap_run says; whether the cap is below its own limit.
  static bool cap(HighsInstance& highs);
  // "Optimal" where the answer stands, the status of a run that stopped at a
  // limit of the solve's or was interrupted, nothing where it proves nothing.
  std::optional<int> solve_again(LevelOutcome& out);
  // The forms the proximal runs take (qp/proximal_forms.h): with a slack
  // column per row, its columns and objective scaled by powers of 2 or as
  // they are; or the QP's own, whose first run starts from the optimum of
  // its linear part where that has one.
  enum class RunForm { ScaledSlacks, Slacks, Own };
  // The proximal runs in the forms `forms` in turn (after `heading` in the
  // log), on an instance of their own that replaces the session's where
  // they prove the answer: as solve_again says.
  std::optional<int> proximal_way(LevelOutcome& out, const char* heading, std::initializer_list<RunForm> forms);
  // The runs in the form `form` of `f` (held by the session's instance
  // before them): as solve_again says, the answer's instance left in the
  // session's place.
  std::optional<int> proximal_runs(const LinearForm& f, RunForm form, LevelOutcome& out);
  // Before a run of HiGHS's QP solver among the proximal runs, its options
  // set: where the runs have a deadline of their own (going first, with
  // other solvers after them) sooner than the solve's time limit, HiGHS's
  // time limit becomes that deadline; whether it did.
  bool limit_to_deadline();
  // Before the first run in the QP's own form `g` (its proximal term
  // centred at 0): HiGHS holds g without Q, solved by the simplex method,
  // then g itself, the run to start from that optimum (where it has one).
  // The status of a stop or of a limit of the user's, else nothing; the LP
  // keeps the deadline of the runs as they do.
  std::optional<int> start_from_linear_part(const LinearForm& g);
  // The next solver of order_ (not HiGHS's own run): as solve_again says.
  std::optional<int> run_next(LevelOutcome& out);
  // HiGHS's answer left unproved: kHighsModelStatusUnknown, its point cleared
  // where that does not keep the model.
  int unproved();

  Session& s_;
  ScaledQp& qp_;
  std::function<RunLimits()> options_;  // a copy: level.cpp passes a lambda
  const std::vector<int>& objectives_;
  RowsAlone phase_one_;  // where it waits for PIQP's run
  // The solvers in the order they run (qp/choice.h), and the next to run.
  std::vector<QpSolver> order_;
  size_t next_ = 0;
  bool capped_ = false, tried_ = false;
  bool budgeted_ = false;  // HiGHS's run limited to its budget (start_from)
  bool put_off_ = false;  // PIQP put off till after the proximal runs
  // The last run of order_ handed over to the next (PIQP's, its first
  // factorisation foreseen to take factorisation_ seconds).
  bool handed_over_ = false;
  double factorisation_ = 0;
  // The end of the proximal runs that go first; none after them.
  std::optional<WorkDeadline> deadline_;
  // The basis of the earlier level's answer, as HiGHS's run reads it (start_from).
  std::optional<BasisFile> start_basis_;
  // The best point of the rows and bounds a solver reached without proving
  // it optimal (the projected steps', form()'s units): the answer where a
  // later run stops at a limit.
  std::vector<double> point_;
  // PIQP handed the time left over before its first iteration: the run of
  // the rows and bounds alone goes before the solver that takes it.
  bool rows_first_ = false;
  bool rows_beside_ = false;  // rows_checked_beside
  // A QP as large as those whose rows are checked beside (qp/rows_beside.h):
  // PIQP asks no phase one as its run goes (its presolve alone took 0.5 s
  // on BOYD1, 93,261 columns and 18 rows, past a budget of 0.2 s, a third
  // of PIQP's run), only before a first factorisation foreseen long, and
  // one follows it where it proved nothing.
  bool large_ = false;
};

}  // namespace pelmora::solve
