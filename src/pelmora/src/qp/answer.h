// What a QP solver run apart from HiGHS (ProxQP, PIQP) hands back, and the
// budget it runs within.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace pelmora::solve {

// The answer of a QP solver run apart from HiGHS, in HiGHS's terms for the
// form solved: x, row duals y and reduced costs d with c + Qx - A'y - d = 0
// (in the form's own sense: a maximised form's duals are those of its
// objective as given).
struct QpAnswer {
  // Failed: ended without an answer ("infeasible", "unbounded", a failure,
  // or its own cap of outer iterations reached); NoPoint: ended where the
  // budget's no_point answered true; Stalled: handed over where the budget
  // asked for that (ProxQP's stalled, qp/pace.h; PIQP's first factorisation
  // foreseen past what hand_over_before allows); PastLimit: handed over where the budget
  // asked for that (hand_over_when_short), its run or its next
  // factorisation foreseen to end past the time limit.
  enum class End { Solved, Stopped, TimeLimit, IterationLimit, Failed, NoPoint, Stalled, PastLimit };
  End end = End::Failed;
  std::vector<double> x, row_dual, col_dual;
  double iterations = 0;  // the solver's iterations (ProxQP's inner ones, of all slices)
  double setting_out = 0;  // PIQP's seconds before its first iteration (its setup)
  double factorisation = 0;  // PIQP's: the seconds its first factorisation is foreseen to take
};

struct QpBudget {
  double seconds = INFINITY;       // TimeLimit's share
  double iterations = INFINITY;    // IterationLimit's share (the solver's iterations, as above)
  double outer_iterations = 1000;  // ProxQP's own cap: the QPs it solves take tens
  std::function<bool()> stop;      // asked between slices or iterations: true ends the run
  // Where set (PIQP's; the dual over the rows asks it its own way,
  // qp/separable_dual.h), asked once the run has gone kNoPointAfter
  // seconds, given as many seconds to take: true ends the run, no point
  // keeping the rows and bounds. Where it ran out of them (it sets `spent`),
  // it is asked again after kNoPointGrowth times as long a run, given
  // kNoPointGrowth times as many seconds, until it has had kNoPointSeconds
  // in all: given those at once, it cost QPs with a point (whose phase one
  // takes long) that second beside a run of PIQP's of a fraction of one.
  std::function<bool(double seconds, bool& spent)> no_point;
  static constexpr double kNoPointAfter = 0.2, kNoPointGrowth = 4.0, kNoPointSeconds = 1.0;
  // PIQP's: where unset, no_point is asked only before a first
  // factorisation foreseen long (qp/piqp/watched_run.h), not as the run goes.
  bool no_point_while_running = true;
  // ProxQP's, where another solver follows it: a run that stalls hands over,
  // as does one still without its answer after hand_over_after seconds (the
  // next solver's run foreseen, a few times over; by the clock, but no more
  // than the process's work), its slice under way cut.
  bool hand_over_when_stalled = false;
  double hand_over_after = INFINITY;
  // PIQP's, where it runs again after this run (on the QP in its own
  // units): a run whose residuals fall at a pace that reaches its tolerance
  // only past its cap of iterations ends (Stalled) once it can tell.
  bool hand_over_when_slow = false;
  // PIQP's sparse back end's, where another solver may take over: whether
  // a run whose first factorisation is foreseen to take these seconds hands
  // over before it (asked once, after PIQP's setup).
  std::function<bool(double seconds)> hand_over_before;
  // PIQP's sparse back end's, where another solver may take the time left:
  // a run foreseen to end past `seconds` (its typical iterations, each a
  // factorisation as long as the first is foreseen) hands over before its
  // first, and one whose next factorisation is, before that (PastLimit).
  bool hand_over_when_short = false;
  // ProxQP's, where PIQP handed over so: PIQP's first factorisation's
  // foreseen seconds, which an iteration of ProxQP may take before it stalls.
  double slow_iteration = 0;
  // The Threads parameter: the most threads a factorisation's dense end
  // (PIQP's sparse back end, qp/piqp/dense_tail_kkt.h) is shared among (0:
  // as many as suit the processor, up to a few).
  int threads = 0;
};

}  // namespace pelmora::solve
