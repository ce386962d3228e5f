// HiGHS's answer that a model is infeasible, unbounded, or either, stands
// only with a proof that holds on the model HiGHS holds (solve/proofs.h):
// Farkas multipliers of its continuous relaxation for "infeasible"; a
// direction of that relaxation along which the objective improves (and a
// quadratic objective stays flat) with a point that keeps the model for
// "unbounded"; either for "infeasible or unbounded". A continuous linear
// model takes HiGHS's own proofs where its run left them; others come from
// a linear model solved beside it (Farkas multipliers from the phase one of
// solve/violation_form.h). Without a proof (HiGHS's presolve can err), the
// model is solved again without presolve (a linear one by the dual simplex
// method) and that answer is held to the same proofs, except that a MIP's
// "infeasible" then stands on that search alone. What still has no proof
// is answered as unknown: NUMERIC, or SUBOPTIMAL with a point that keeps
// the model; a direction alone answers "infeasible or unbounded".
//
// HiGHS's MIP search and QP solver may also answer "optimal" for a model
// without an optimum (or, the QP solver, not end on it): the optimum of a MIP
// stands only where no such direction leads from its point, and a continuous
// QP with such a direction is settled by a point of its rows before HiGHS's
// QP solver runs. The direction's linear model is solved only where a column
// lacks the bound on the side towards which the objective improves.
#pragma once

#include <functional>
#include <vector>

#include "solve/proofs.h"
#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

// The HiGHS model status that stands after `status`, HiGHS's answer of the
// last run; `options` sets the options of a run and gives its limits.
int settle_answer(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                  const std::vector<int>& objectives);

// HiGHS's "optimal" for a MIP (status, as settle_answer takes it) stands
// where no direction of the relaxation along which the objective improves
// leads from its point; with one, the MIP is unbounded (with rational data,
// the direction scaled so that its integer entries are integral leads from
// the point through points of the MIP without end). With lazy constraints
// the rows still to come may bound it: the answer is then unknown.
int settle_optimum(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                   const std::vector<int>& objectives);

// Whether the model HiGHS holds, less the library's own bounds of
// semi-continuous columns, is proved infeasible (Farkas multipliers of its
// continuous relaxation, crossed bounds or a constant row).
bool infeasibility_proved(Session& s, const CompiledModel& c, const std::function<RunLimits()>& options,
                          const std::vector<int>& objectives);

// A continuous QP `qp` (as HiGHS is to hold it) before a solver runs on it:
// unbounded with a direction and a point of its rows and bounds, infeasible
// with Farkas multipliers of its rows and bounds (a phase one, which answers
// that far sooner than the QP solvers);
// the status of one of these runs that a limit or a stop ended; otherwise
// (nothing proved) kHighsModelStatusUnknown, and the solvers are to run.
// Without `phase_one`, the run of the rows and bounds alone is left out (it
// follows where settle_rows_alone runs it).
int settle_before_run(Session& s, const CompiledModel& c, const LinearForm& qp,
                      const std::function<RunLimits()>& options, const std::vector<int>& objectives,
                      bool phase_one = true);
// That run alone, within its budget: kHighsModelStatusInfeasible with Farkas
// multipliers, kHighsModelStatusOptimal with a point that keeps the rows and
// bounds, the status of a limit or a stop that ended it, else
// kHighsModelStatusUnknown. `again`: after the phase one of
// settle_before_run, which ran out of its budget (this one gets longer).
// `seconds`, where positive, is the budget instead (not `again`'s); `spent`,
// where given, tells whether the run ran out of it.
int settle_rows_alone(Session& s, const CompiledModel& c, const LinearForm& qp,
                      const std::function<RunLimits()>& options, const std::vector<int>& objectives, bool again,
                      double seconds = 0.0, bool* spent = nullptr);
// That run as the QP solvers that wait for it make it (qp/choice.h).
using RowsAlone = std::function<int(double seconds, bool* spent)>;

}  // namespace pelmora::solve
