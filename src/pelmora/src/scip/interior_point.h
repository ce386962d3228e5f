// The interior-point solve of a continuous convex model: Ipopt (inside the
// libscip that the pyscipopt wheel brings), reached through SCIP's NLP
// solver interface. The model goes to Ipopt in units of its own
// (scip/nlp_units.h), each quadratic part as its factorisation's weighted
// squares (convex/forms.h: a square of several columns gets a column of its
// own, equal to its linear form), so that Ipopt's Hessian stays diagonal:
//   a convex quadratic constraint     sum w_k v_k^2 + q'x <= b
//   a cone sqrt(x'Wx) <= sqrt(c) y     sum w_k v_k^2 - c y^2 <= 0,  y >= 0
//   a rotated cone x'Wx <= c y z       sum w_k v_k^2 - c y z <= 0,  y, z >= 0
//   a norm 2 constraint y = |x|_2      as the cone y >= |x|_2, y then lowered
//                                      onto the norm where that keeps the model
// and the answer is read back in the model's units, held to the model as
// written (rows, bounds and quadratic constraints within FeasibilityTol and
// the rounding of their terms: solve/evaluate.h).
//
// Ipopt runs on the calling thread, through SCIP's expression interpreter:
// not in a child forked while another thread ran Ipopt (scip/nlp_after_fork.h)
// nor on threads beyond those the interpreter numbers (scip/nlp_threads.h);
// there the answer is NotRun and the caller solves the other way.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "convex/forms.h"
#include "model/store.h"
#include "solve/session.h"

namespace pelmora::scip {

struct InteriorPointCall {
  // Per model column, the value it is fixed at, NAN where it is free; empty:
  // none fixed. Columns not fixed are continuous whatever their type (the
  // caller fixes the integer ones).
  std::vector<double> fixed;
  double seconds_left = INFINITY;
  int iteration_limit = 3000;  // Ipopt's iterations (a step of a search gives up early)
  double feasibility_tol = 1e-6;  // rows, bounds and quadratic constraints, in the model's units
  double objective_tol = 1e-6;    // relative, on the objective (BarQCPConvTol)
  // The model's convex parts (convex::find_convex_parts of `d`, with or
  // without the objective's epigraph), where the caller has them; else they
  // are found here (PSDTol `psd_tol`).
  const convex::ConvexParts* parts = nullptr;
  double psd_tol = 1e-6;
  // Ipopt's own lines (a line per iteration) into the solve's log; the
  // solve's summary line comes either way.
  bool log = false;
};

enum class InteriorPointStatus {
  Optimal,      // converged, and the point keeps the model: x, objective, duals
  Feasible,     // a point that keeps the model, not proved optimal (x, objective)
  Infeasible,   // found infeasible: proved where `proved` is set, else the caller may check
  Unbounded,    // Ipopt's iterates ran off (not proved)
  Limit,        // the time left ran out (x where a point keeps the model)
  Interrupted,  // terminate or Ctrl-C (x as above)
  Failed,       // no answer: numerical trouble, an error of Ipopt's, no convergence
  NotRun,       // Ipopt may not run in this process or on this thread
};

struct InteriorPointAnswer {
  InteriorPointStatus status = InteriorPointStatus::Failed;
  std::vector<double> x;          // model columns, model units (empty: no point)
  double objective = NAN;         // the model's objective at x (constant included)
  // The multipliers at an Optimal answer, in the model's conventions: per
  // linear row (Pi), per quadratic constraint (QCPi), per column (RC); each
  // the rate of the objective in the side or bound.
  std::vector<double> row_duals, qconstr_duals, reduced_costs;
  bool has_duals = false;
  // Infeasible: shown on the model's own data that no point within the
  // feasibility tolerance keeps it (conic/infeasibility_proof.h).
  bool proved = false;
  int iterations = 0;
  std::string why;  // what ended it, for the log, where it is no optimum
  bool has_point() const { return !x.empty(); }
};

// Solves the continuous model `d` (its objective, rows, bounds, quadratic
// constraints and norm 2 general constraints; other general constraints
// and SOS are not part of it) with `call.fixed` held, on host's thread:
// host's log, terminate, Ctrl-C, TimeLimit and POLLING callback. Fails
// (Failure) only for a model that is not convex (PMR_ERROR_Q_NOT_PSD, as
// the loop does); where libscip cannot be loaded, the answer is NotRun.
InteriorPointAnswer solve_interior_point(solve::Session& host, const ModelData& d, const InteriorPointCall& call);

}  // namespace pelmora::scip
