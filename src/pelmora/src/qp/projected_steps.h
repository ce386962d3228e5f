// A convex QP whose Q has a positive diagonal (on the columns it involves),
// solved by accelerated projected gradient steps in the metric of that
// diagonal D: from a point v,
// the step goes to the best point x within the rows and bounds of
//   g'(x - v) + L/2 (x - v)' D (x - v),   g = c + Qv,
// a QP with a diagonal Q solved by the dual over the rows
// (qp/separable_dual.h), each from the multipliers of the step before. L
// bounds the curvature of Q over D's, so that each step keeps the objective
// below that model of it. Every point the steps reach keeps the rows and
// bounds (to the dual's tolerance), and the multipliers of the last step are
// the QP's once the steps come to rest: where random rows fill the factor of
// every KKT system in (PIQP's factorisations taking tens of seconds each),
// this goes on products with Q and the rows alone, and ends with a point at
// any time.
#pragma once

#include "qp/answer.h"
#include "solve/proofs.h"

namespace pelmora::solve {

// Whether `f` has that shape: sense * Q with an entry off its diagonal (a
// diagonal Q is the dual's own) and a positive diagonal on every column it
// involves; of the others, the dual folds range rows' slacks into their
// rows and keeps a few aside.
bool projected_steps_fit(const LinearForm& f);

// `tolerance`: the residual of the Lagrangian's gradient at the steps'
// point (relative to the gradient's largest term, at least 1) and of the
// rows at which the run ends Solved. Ends TimeLimit, Stopped or
// IterationLimit (each step an iteration) with the best point reached in
// `x` where it reached one (no duals then); Stalled with it too where the
// budget hands over when stalled and the pace (qp/pace.h) foresees no end;
// NoPoint where the budget's no_point, asked by the first step's dual,
// answers; Failed where a step fails.
QpAnswer projected_steps(const LinearForm& f, double tolerance, const QpBudget& budget);

}  // namespace pelmora::solve
