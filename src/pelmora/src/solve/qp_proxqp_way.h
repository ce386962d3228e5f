// ProxQP (solve/proxqp/proxqp_solve.h) beside HiGHS's QP solver for a
// continuous QP's level (solve/qp_again.h): which of them runs first by the
// QP's size and shape, and a run of ProxQP whose answer stands once its
// duals prove it optimal (solve/qp_dual_proof.h).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "solve/level.h"
#include "solve/proofs.h"
#include "solve/scaled_qp.h"
#include "solve/session.h"

namespace pelmora::solve {

// ProximalRuns: HiGHS's active-set method in runs with a proximal term
// (solve/qp_again.h), each started where the last one ended.
enum class QpSolver { Highs, ProxqpSparse, ProxqpDense, ProximalRuns };

// The solver that runs first on the QP `f` (as HiGHS holds it): HiGHS's
// active-set method on small QPs (its steps grow with the QP: thousands of
// columns take it minutes); on large ones whose Q involves few of the
// columns, the proximal runs (mostly simplex steps there, where ProxQP's
// steps change its active rows a few at a time); ProxQP's dense back end
// where Q is dense and the dense copies stay small; its sparse back end on
// the others.
QpSolver first_solver(const LinearForm& f);

// ProxQP's back end for `f` where HiGHS ran first: the dense one where
// first_solver would take it, else the sparse one.
QpSolver proxqp_backend(const LinearForm& f);

// Runs ProxQP's back end `backend` on the QP as `qp` hands it over (scaled:
// qp.form()) within what `options` leaves of TimeLimit and IterationLimit,
// its iterations counted in IterCount. kHighsModelStatusOptimal with the
// answer (in form()'s units) in `out.apart` where its duals prove it optimal
// for the QP in its own units; the status of a stop or of a limit of the
// user's that ended it; nothing where it proved nothing (another way decides).
std::optional<int> solve_with_proxqp(Session& s, ScaledQp& qp, QpSolver backend,
                                     const std::function<RunLimits()>& options, const std::vector<int>& objectives,
                                     LevelOutcome& out);

}  // namespace pelmora::solve
