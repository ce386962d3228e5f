// The convex parts (convex/forms.h) in the model HiGHS solves, lifted so that
// every nonlinear piece is a function of few columns:
//   * per square weight (l'x - shift)^2 of a factorisation, a column w = l'x
//     - shift (a row w - l'x = -shift; the model's column itself when l is
//     one column, the piece then weight (w - shift)^2)
//     and a column t >= 0 that bounds it: weight (w - shift)^2 <= unit t for
//     a Quadratic row, and weight w^2 <= t * alpha y for a cone (a
//     three-dimensional rotated cone);
//   * per convex row, the aggregate row sum t + lin'x / unit <= rhs / unit (Quadratic),
//     sum t <= alpha y (Cone, alpha = sqrt(scale)) or sum t <= scale z
//     (RotatedCone, alpha = 1); the objective's epigraph column e takes the
//     quadratic part of the objective: sum t - e <= 0, unit e in the
//     objective.
// A quadratic constraint's pieces are in a unit of its right-hand side (1
// at least), its aggregate row divided by it. The objective's unit follows
// the size of the objective (OuterLoop rescales it), so that HiGHS's
// tolerances on the pieces and cuts are relative to the objective whatever
// the size of its weights and values.
// A cone's constant enters as one more square, of a column fixed at its root.
// Cuts then approximate each piece separately, which converges in far fewer
// rounds than cuts on the whole quadratic.
#pragma once

#include <vector>

#include "convex/forms.h"
#include "solve/compiled_model.h"

namespace pelmora::convex {

struct LiftedSquare {
  int w, t;  // compiled columns
  double weight;
  double shift = 0.0;  // the piece is weight (w - shift)^2
  // A column of the lifting's own holds l'x less this (its row's side): a
  // centred square's column then holds what is left of it, near 0, and the
  // tangents' sides stay of the piece's size, not of l'x's.
  double offset = 0.0;
};

struct LiftedRow {
  int first_square = 0, end_square = 0;
  int aggregate_row = -1;  // compiled row
  int epigraph = -1;       // the objective's column e
  double unit = 1.0;       // of the pieces t and of e (Quadratic rows)
  int cone_var = -1;       // y of the pieces of a cone, else -1
  double alpha = 1.0;
};

struct Lifting {
  std::vector<LiftedSquare> squares;
  std::vector<LiftedRow> rows;  // one per convex row, in the same order
  int first_column = 0;         // the first column the lifting added
};

// Appends the lifting's columns and rows to `c`. A row of `c` without terms
// (one of the model's or a lifted one) that holds within `feasibility_tol`
// is made to hold exactly.
Lifting lift(solve::CompiledModel& c, const ConvexParts& parts, int sense, double feasibility_tol);

}  // namespace pelmora::convex
