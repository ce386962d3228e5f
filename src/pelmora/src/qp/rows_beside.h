// The rows and bounds of a large continuous QP checked for a point on a
// thread of their own, beside the QP's solvers.
//
// A QP's feasible set is its LP's, and the QP's solvers take far longer
// than an LP of the same rows to tell that it is empty (PIQP's iterations,
// ProxQP's and HiGHS's QP solver's steps), and prove nothing by it: on an
// infeasible portfolio of 60,025 columns, PIQP in two runs and HiGHS's QP
// solver took 30 s to a TIME_LIMIT of 60 s, where the LP was proved
// infeasible in 7 s. The check is the LP's own proof (solve/settle.h): a
// phase one (solve/violation_form.h), its interior point first, then the
// rows without objective by the dual simplex method, on a HiGHS instance
// of its own. Its Farkas multipliers, checked, end the solve INFEASIBLE:
// the QP's runs give way (Session::give_way_when) and the level answers
// so. Its point serves the proofs that need one (an unbounded QP's,
// solve/settle.h) without a run of their own.
//
// The check cannot be cut inside HiGHS's presolve or a pass of its model:
// where the solve ends first, it is told to end and left to do so on its
// own, holding its copy of the rows until then (seconds on a large model).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "solve/level.h"
#include "solve/proofs.h"

namespace pelmora::solve {

class RowsBeside {
 public:
  enum class Found { Nothing, NoPoint, Point };

  // Whether a QP `f` (as its runs get it) has many columns and rows; is
  // checked so: a large one, on a solve allowed more than one thread and no
  // IterationLimit (the check's iterations would count in it, at a pace
  // the solve cannot hold them to).
  static bool large(const LinearForm& f);
  static bool suits(const LinearForm& f, int threads, double iteration_limit);

  // Starts the check of f's rows and bounds, in `seconds` at most (what
  // TimeLimit leaves), HiGHS's tolerances as a run of the solve has them;
  // the session's runs give way to it (and its proofs wait for it) while
  // it lives.
  RowsBeside(Session& s, const LinearForm& f, double seconds, double primal_tolerance, double dual_tolerance);
  // Tells the check to end, and leaves it to end on its own.
  ~RowsBeside();
  RowsBeside(const RowsBeside&) = delete;
  RowsBeside& operator=(const RowsBeside&) = delete;

  // What it found so far: Nothing while it runs, or where it ended without
  // either answer.
  Found found() const;
  bool ended() const;
  // Waits for its end, up to `seconds`, asking `stop` every few
  // milliseconds (true: it waits no longer); what it found.
  Found wait(double seconds, const std::function<bool()>& stop);
  // Whether the check is of rows and bounds shaped as `f`'s (a run of the
  // QP in another form holds others); its answers are to be checked on f.
  bool checks(const LinearForm& f) const;
  // Once found: its multipliers (NoPoint, one per row of f, checked on
  // f), its point (Point, one per column, keeping f).
  const std::vector<double>& multipliers() const;
  const std::vector<double>& point() const;
  // Once ended: HiGHS's simplex and barrier iterations of its runs.
  double iterations() const;
  int barrier_iterations() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Session& session_;
  std::atomic<bool>* gave_way_before_;  // the session's flag before the check's
};

// The level's end with the check beside: where it found no point, the
// QP's answer `status`, unless one the level's runs proved (a stop, or
// nothing proved, as its runs gave way), is INFEASIBLE on its multipliers
// (the session keeps them; HiGHS's answer and one held apart cleared);
// else `status`. Its iterations count in the session's once it ended.
int rows_beside_end(Session& s, RowsBeside& rows, LevelOutcome& out, int status);

}  // namespace pelmora::solve
