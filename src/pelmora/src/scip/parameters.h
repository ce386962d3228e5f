// The library's parameters and limits as SCIP's, for one run of SCIP:
//  - TimeLimit (the time left), NodeLimit (SCIP's nodes of all its runs,
//    restarts included), SolutionLimit, MIPGap, MIPGapAbs, Cutoff (SCIP's
//    objective limit), BestObjStop and BestBdStop (its primal and dual
//    limits), FeasibilityTol (SCIP's feasibility tolerance, which it also
//    holds integrality to: the smaller of it and IntFeasTol, and at most a
//    tenth of MIPGap down to 1e-9, as the epigraph of a quadratic objective
//    holds only to it and so does the bound; 1e-9 in a run that proves an
//    optimum again, scip/solve.cpp), OptimalityTol
//    (its dual feasibility tolerance), Seed (its random seed shift),
//    Presolve 0 (presolve off), PoolSolutions (solutions stored, at least
//    SCIP's 100);
//  - IterationLimit: SCIP has no limit on the LP iterations of a whole
//    solve; each of its LPs gets the limit, and the event handler stops
//    SCIP once its LP iterations reach it (after the node's LP that passes
//    it);
//  - MemLimit and SoftMemLimit: the process's size, watched by the event
//    handler as during HiGHS's runs;
//  - Threads: SCIP solves on one thread;
//  - OutputFlag 0 silences SCIP; its lines otherwise go through the library's
//    log (LogToConsole, LogFile, the MESSAGE callback).
// The objective values are in the model's units; SCIP gets them in its own.
#pragma once

#include "params/param_table.h"
#include "scip/handover.h"
#include "scip/session.h"

namespace pelmora::scip {

// SCIP's finest feasibility tolerance.
constexpr double kFinestTolerance = 1e-9;

struct ScipLimits {
  double iteration_limit = 1e100;  // held by the event handler
  bool cutoff = false;             // a cutoff was handed to SCIP
  double feasibility_tol = 1e-6;   // SCIP's
};

// Sets SCIP's parameters for a run with `seconds_left`; `first_level` (the
// only objective, or the highest priority) gets the limits on the
// objective; `nodes_used` and `iterations_used` were spent by earlier runs of
// the solve; `finest`: SCIP's feasibility tolerance at its finest, 1e-9.
ScipLimits set_parameters(ScipSession& s, const ParamValues& p, const ScipModel& m, int sense, double seconds_left,
                          bool first_level, double nodes_used, double iterations_used, bool finest);

}  // namespace pelmora::scip
