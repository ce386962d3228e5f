// The convex nonlinear parts of a model that a solve approximates by cutting
// planes on HiGHS: quadratic constraints (convex quadratics, second-order
// cones and rotated cones in their quadratic forms), norm 2 general
// constraints (cones) and, where HiGHS cannot take it (a model with integers
// or with quadratic constraints), the quadratic objective by its epigraph.
//
// Each part is a ConvexRow over the model's columns, in one of three shapes,
// with P(x) = sum val x_row x_col a convex quadratic:
//   Quadratic    P(x) + lin'x <= rhs
//   Cone         sqrt(P(x) + constant) <= sqrt(scale) y,    y >= 0
//   RotatedCone  P(x) + constant <= scale y z,              y, z >= 0
// P also comes factorised into weighted squares of linear forms, which the
// approximation lifts into one column each (convex/lifting.h).
#pragma once

#include <string>
#include <vector>

#include "model/store.h"
#include "solve/hessian.h"

namespace pelmora::convex {

enum class Shape { Quadratic, Cone, RotatedCone };
enum class Source { QConstr, GenConstr, Objective };

struct QuadTerm {
  int row, col;
  double val;
};

struct ConvexRow {
  Source source = Source::QConstr;
  int index = 0;      // the quadratic or general constraint (0 for the objective)
  std::string label;  // "Quadratic constraint 'q1'", for messages
  Shape shape = Shape::Quadratic;
  double sign = 1.0;  // -1: the user's constraint is a '>' one, negated
  std::vector<QuadTerm> quad;  // P, without the terms of y and z
  std::vector<int> lin_col;
  std::vector<double> lin_val;
  double rhs = 0.0;
  bool equality = false;  // a Quadratic row without quadratic terms may be an equality
  int y = -1, z = -1;
  double scale = 1.0, constant = 0.0;
  solve::SquareTerms squares;
  // Per square of a centred row (convex/centring.h), the value its linear
  // form is measured from in the row's pieces. Empty: none.
  std::vector<double> shift;

  bool centred() const { return !shift.empty(); }
  double p_value(const double* x) const;
};

struct ConvexParts {
  std::vector<ConvexRow> rows;
  int objective_row = -1;  // the row of the objective's epigraph, if the objective is taken

  bool empty() const { return rows.empty(); }
  bool takes_objective() const { return objective_row >= 0; }
};

// Whether the solve of `d` needs the outer approximation: quadratic
// constraints, norm 2 general constraints, or a quadratic objective in a
// model with integers (`integer`: also those a reformulation adds).
bool needs_approximation(const ModelData& d, bool integer);

// The convex parts of `d`; with `take_objective` the quadratic objective
// (times `q_weight`) becomes an epigraph row. Fails with PMR_ERROR_Q_NOT_PSD
// naming the constraint or objective that is not convex (with
// `psd_tolerance` as the curvature allowed). `stop`, where given, is asked
// on the way, as by the objective's convexity check (solve/check_stop.h).
ConvexParts find_convex_parts(const ModelData& d, double psd_tolerance, bool take_objective, double q_weight,
                              solve::CheckStop* stop = nullptr);

// The quadratic objective of `d` (times `q_weight`) as the row of its
// epigraph, factorised as find_convex_parts would take it.
ConvexRow objective_part(const ModelData& d, double psd_tolerance, double q_weight, solve::CheckStop* stop = nullptr);

}  // namespace pelmora::convex
