// What the interior-point solves (scip/interior_point.h) do to a point
// before they answer with it: moved onto its bounds, norm 2 results lowered
// onto their norms, and held to the model as the library holds answers.
#pragma once

#include <cmath>
#include <vector>

#include "convex/forms.h"
#include "model/store.h"
#include "scip/interior_point.h"

namespace pelmora::scip {

inline bool is_fixed(const InteriorPointCall& call, int j) {
  return !call.fixed.empty() && !std::isnan(call.fixed[j]);
}

// x's values moved onto their columns' bounds (a solver may leave them a
// rounding outside), the fixed ones onto their values.
void onto_bounds(const ModelData& d, const InteriorPointCall& call, std::vector<double>& x);

// Norm 2 constraints y = |x|_2 that the point leaves above: y lowered onto
// the norm. Returns the first that cannot be so (lowering it breaks the
// model or worsens the objective), or -1.
int settle_norms(const ModelData& d, const convex::ConvexParts& parts, const InteriorPointCall& call,
                 std::vector<double>& x);

// Cones and rotated cones whose side y x leaves short of what the other
// side needs, by such a rounding: y raised onto it (the objective's rise of
// that size). With `beyond_room`, only those that x leaves beyond their
// room (the tolerance and their terms' rounding). Returns whether it moved
// any.
bool raise_cone_sides(const ModelData& d, const convex::ConvexParts& parts, const InteriorPointCall& call,
                      bool beyond_room, std::vector<double>& x);

// Rows and quadratic constraints that x leaves beyond the tolerance by a
// rounding of an interior-point method's accuracy (their terms large beside
// the tolerance: sum w x^2 <= 1e4 holds to 1e-6, a relative 1e-10; a row
// of 1e9 to its rounding): x moved along each one's gradient onto its side,
// a few passes over them, within the columns' bounds. The moves are of the
// size of those roundings, each column's in proportion to its `unit` (x =
// unit * x': along the gradient in x', so that a column of 1e9 moves as
// much in its unit as one of 1).
void pull_onto_constraints(const ModelData& d, const InteriorPointCall& call, const std::vector<double>& unit,
                           std::vector<double>& x);

// Whether x keeps the model as the library holds its answers: bounds, rows
// and quadratic constraints within the tolerance and the rounding of their
// terms, norm 2 constraints within the tolerance of their norm.
bool keeps_model(const ModelData& d, const convex::ConvexParts& parts, double tol, const std::vector<double>& x);

}  // namespace pelmora::scip
