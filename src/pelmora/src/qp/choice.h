// PIQP (qp/piqp/piqp_solve.h) and ProxQP (qp/proxqp/proxqp_solve.h)
// beside HiGHS's QP solver for a continuous QP's level (qp/again.h):
// which of them runs first by the QP's size and shape, and a run of PIQP or
// ProxQP whose answer stands once its duals prove it optimal
// (solve/qp_dual_proof.h).
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "solve/level.h"
#include "solve/proofs.h"
#include "solve/scaled_qp.h"
#include "solve/session.h"
#include "solve/settle.h"

namespace pelmora::solve {

// ProximalRuns: HiGHS's active-set method in runs with a proximal term
// (qp/again.h), each started where the last one ended.
// SeparableDual: the dual over the rows of a QP whose Q is diagonal
// (qp/separable_dual.h). ProjectedSteps: projected gradient steps, each
// through that dual (qp/projected_steps.h).
enum class QpSolver {
  Highs,
  ProximalRuns,
  PiqpSparse,
  PiqpDense,
  ProxqpSparse,
  ProxqpDense,
  SeparableDual,
  ProjectedSteps
};

// The solvers in the order they run on the QP `f` (as HiGHS holds it), each
// where those before it proved nothing; HiGHS's QP solver is among them, and
// after them all come the runs of qp/again.h with a slack column per
// row. PIQP first on most QPs (an interior-point method: its iterations are
// few whatever the QP's shape, where ProxQP's stall on ill-conditioned rows
// and equalities); HiGHS's active-set method first on small QPs (its steps
// are cheap there, and it ends at a vertex); on larger ones whose Q involves
// few of the columns PIQP first where its iterations are quick, handing
// over to the proximal runs (mostly simplex steps there) where its
// factorisations are foreseen slow or its steps stall (qp/piqp/watched_run.h),
// and running after them where they prove nothing;
// ProxQP first where Q is sparse, positive definite, couples its columns,
// no row is an equality and Q's own factor stays sparse, unless PIQP's run
// is foreseen to take a few hundredths of a second at most (measured: ProxQP
// there 2 to 50 times faster than PIQP, which needs many iterations to
// reach the tolerance), and handing over to PIQP where it stalls
// (qp/pace.h) or has run a few times PIQP's run as foreseen. Not on dense Q: PIQP's
// dense back end took 0.15 s to ProxQP's 7.8 s on a rank-one Q of 1,371
// columns and 0.3 s to 10 s on an SVM's dual, and as long as ProxQP on
// dense portfolios. Each back end of PIQP and ProxQP dense where Q is dense and
// the dense copies stay small, else sparse; ProxQP's sparse one not on QPs
// with many inequality rows and bounded columns (an inner iteration of it
// there may take minutes, beyond any time limit), nor after PIQP on QPs
// with more than a few thousand.
std::vector<QpSolver> solver_order(const LinearForm& f);

bool is_piqp(QpSolver solver);

// Whether PIQP's first factorisation on the QP `f`, foreseen to take
// `seconds`, is too long, so that another solver takes over before it:
// past ten seconds ProxQP's sparse back end on a least-squares fit in
// residual form (most rows equalities that each define a residual column)
// without too many inequality rows and bounded columns; past five on a QP
// whose Q is positive definite over every column and whose equality rows
// leave the factor sparse (ProxQP factorises once and updates, where the
// factor grows by the rows its active set takes in); the projected steps
// (qp/projected_steps.h) past five where that factor fills in; the dual
// over the rows past one where Q is diagonal (qp/separable_dual.h), also
// where range rows' slacks or a few other columns have no square. Below a
// second the QP's shape is not worked out (0.17 s on BOYD1's 93,261
// columns, a fifth of PIQP's run).
bool piqp_hands_over_before(const LinearForm& f, double seconds);

// The solvers that follow PIQP (`piqp`) where it handed the QP `f` over
// before a first factorisation foreseen to take `factorisation` seconds:
// the one that took over (as piqp_hands_over_before says), then PIQP again
// where it stalls; where Q is diagonal, the dual over the rows before
// them, and ProxQP only past the factorisation that hands over where Q is
// not (below that, PIQP ran before).
std::vector<QpSolver> after_hand_over(const LinearForm& f, QpSolver piqp, double factorisation);

// The solver that takes the time PIQP's sparse back end leaves where it
// ends short of the time limit (its next factorisation foreseen past it):
// the dual over the rows where Q is diagonal, the projected steps where Q
// has a positive diagonal; nothing otherwise.
std::optional<QpSolver> taker_of_time_left(const LinearForm& f);

// How a run of PIQP or ProxQP may hand over to a solver after it, and
// whether it did.
struct HandOver {
  // Where another solver follows, to which the run hands over where it
  // stalls: ProxQP's, PIQP following (qp/pace.h; also once it outlasts
  // PIQP's run as foreseen); PIQP's, the proximal runs following
  // (qp/piqp/watched_run.h: its iterations foreseen slow, or its steps).
  bool when_stalled = false;
  // PIQP's sparse back end's, where another solver may take over before a
  // long first factorisation (an interior-point method factorises at each
  // of its tens of iterations, ProxQP once and then updates the factor; the
  // dual over the rows and the projected steps factorise none): past the
  // seconds piqp_hands_over_before says.
  bool long_factorisation = false;
  // PIQP's: whether the run of the rows and bounds alone (phase_one) is
  // asked as its run goes, not only before a first factorisation foreseen
  // long.
  bool phase_one_on_the_way = true;
  // Set where PIQP handed over so, with its first factorisation's foreseen
  // seconds, given to ProxQP's run that follows (QpBudget::slow_iteration);
  // where Q is diagonal, the dual over the rows runs before ProxQP.
  bool handed = false;
  // Set where PIQP handed over to the proximal runs before its first
  // iteration (its iterations foreseen slow).
  bool put_off = false;
  double factorisation = 0;
  // PIQP's sparse back end's, where taker_of_time_left has not run: where
  // it ends short of the time limit, it hands the time left over to that
  // solver, and sets short_of_limit.
  bool take_time_left = false;
  bool short_of_limit = false;
  // The taker's, set where PIQP handed the time left over before its first
  // iteration: the run of the rows and bounds alone (phase_one) goes first.
  bool rows_first = false;
  // The best point of the rows and bounds a run that proved nothing
  // reached (form()'s units; the projected steps'), kept for a later stop.
  std::vector<double> point;
};

// Runs PIQP's or ProxQP's back end `solver` on the QP as `qp` hands it over
// (scaled: qp.form(); PIQP, where it proves nothing there, again on the QP
// in its own units) within what `options` leaves of TimeLimit and
// IterationLimit, its iterations counted in IterCount. kHighsModelStatusOptimal
// with the answer (in form()'s units) in `out.apart` where its duals prove it
// optimal for the QP in its own units; the status of a stop or of a limit of
// the user's that ended it; nothing where it proved nothing (another way
// decides).
// `phase_one` (where given and set, PIQP's runs only): the run of the rows
// and bounds alone, made (and cleared) once PIQP has run a while; its status
// ends the level where it proves anything but a point. `hand_over`: where
// the run may hand over, and (set) whether and how it did; nothing is proved then.
std::optional<int> solve_apart(Session& s, ScaledQp& qp, QpSolver solver, const std::function<RunLimits()>& options,
                               const std::vector<int>& objectives, LevelOutcome& out,
                               RowsAlone* phase_one, HandOver& hand_over);

}  // namespace pelmora::solve
