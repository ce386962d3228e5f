// A phase one whose optimum proves a model's rows and bounds infeasible.
//
// HiGHS gives Farkas multipliers (a dual ray) only for the model it solved:
// where its presolve reduced the model first, it finds them by solving the
// model again without presolve, which can take far longer than the solve
// (over 50 s on an LP of 20,000 columns and 10,000 rows that it proved
// infeasible in 8 s). A model that always has an optimum needs no ray: the
// rows and bounds with each row's violation a column of its own, their sum
// minimised, solved with presolve (its optimal duals come back through
// postsolve) by the interior point method and crossover (the dual simplex
// method took 80 s on that LP's form, the interior point method 2 s). By
// duality its optimal row duals, their signs turned, are multipliers whose
// proof (solve/proofs.h) is the least sum of violations: positive where no
// point keeps the rows and bounds; at 0 the optimum's point keeps them.
#pragma once

#include <vector>

#include "solve/proofs.h"

namespace pelmora::solve {

// `f`'s continuous relaxation (bounds of semi-continuous columns included
// 0) without objective and Hessian, with a column >= 0 of cost 1 per finite
// side of each row that moves the row towards that side; the columns of `f`
// come first. Minimised; `f`'s bounds must not cross.
LinearForm violation_form(const LinearForm& f);

// `f`'s rows and bounds alone, without objective and Hessian (a run of
// them tells a point or Farkas multipliers where the phase one does not).
LinearForm rows_form(const LinearForm& f);

// From the optimum of violation_form(f) that `highs` holds: the Farkas
// multipliers of `f` (false where HiGHS has no optimal duals), and the point
// of `f`'s columns (false without a primal solution).
bool violation_multipliers(HighsInstance& highs, const LinearForm& f, std::vector<double>& y);
bool violation_point(HighsInstance& highs, const LinearForm& f, std::vector<double>& x);

}  // namespace pelmora::solve
