// A continuous convex model stated for Ipopt (scip/interior_point.h): its
// variables, constraints and objective in units (scip/nlp_units.h), each
// quadratic part as weighted squares of single variables, and where each of
// the model's rows and parts went, for reading the answer back.
#pragma once

#include <utility>
#include <vector>

#include "convex/forms.h"
#include "model/store.h"
#include "scip/scaling.h"

namespace pelmora::scip {

// The nonlinear part of a constraint or of the objective:
// sum coef * v^2 over `squares`, plus `cross` * y * z (y == z: a square);
// with a `divisor`, (sum coef * v^2 + constant) / divisor instead (the
// perspective of a rotated cone, convex where the divisor is positive).
struct NlpTerms {
  std::vector<std::pair<int, double>> squares;  // (variable, coefficient)
  int y = -1, z = -1;
  double cross = 0.0;
  int divisor = -1;
  double constant = 0.0;
  bool empty() const { return squares.empty() && y < 0; }
};

struct NlpConstraint {
  double lhs, rhs;  // infinite sides as +-kNlpInfinity
  std::vector<int> index;
  std::vector<double> value;
  NlpTerms terms;
};

// What Ipopt takes as an infinite side or bound (SCIP's infinity).
constexpr double kNlpInfinity = 1e20;
// Ipopt's absolute tolerance on constraints and bounds, in the problem's
// units: each constraint is handed in a unit where what the model holds it
// to is well beyond it.
constexpr double kNlpTolerance = 1e-9;

struct NlpProblem {
  // Ipopt's variables: the model's columns, then one per square of several
  // columns (equal to its linear form by a row of its own).
  std::vector<double> lb, ub, unit;  // x = unit * x'
  std::vector<NlpConstraint> constraints;
  std::vector<int> objective_index;
  std::vector<double> objective_value;
  NlpTerms objective_terms;
  double objective_unit = 1.0;  // Ipopt's objective is sense * the model's times this
  // Per constraint, what its side is the model's times (sign of a '>'
  // quadratic constraint included).
  std::vector<double> factor;
  std::vector<int> row_at;   // per linear row of the model, its constraint (-1: none, an empty row)
  std::vector<int> part_at;  // per convex part, its constraint (-1: the objective)
  bool perspective = false;  // a rotated cone went in its perspective form
  int columns() const { return static_cast<int>(lb.size()); }
};

// States `d` with its convex parts `parts` (an objective epigraph among
// them, if any, becomes the objective's squares) in units `u`, `fixed`
// (per model column, NAN: free; empty: none) held as bounds; the model
// holds its answer to `feasibility_tol`. With `perspective`, rotated cones
// of few squares go in their perspective form (NlpTerms), else as products.
NlpProblem state_problem(const ModelData& d, const convex::ConvexParts& parts, const Units& u,
                         const std::vector<double>& fixed, double feasibility_tol, bool perspective);

}  // namespace pelmora::scip
