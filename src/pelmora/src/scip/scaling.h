// The units in which a model is handed to SCIP. SCIP's tolerances are
// absolute for values below 1 (relative above): an objective of 1e-7 per
// unit, or a column counted in millions beside one counted in units, would
// have its differences swallowed by them. Each continuous column is handed
// in a unit of its size (x = scale * x': of its bounds, or where it has
// none or they are wider, of the reach its rows give it through the other
// columns' sizes, else of its coefficients), the objective in a unit of its coefficients'
// size, and each row in a unit of its own; the results are read back in the
// model's units.
#pragma once

#include <cmath>
#include <vector>

#include "model/store.h"
#include "reformulate/reformulation.h"

namespace pelmora::scip {

struct Units {
  std::vector<double> column;  // per column of the model and of the reformulation: x = column * x'
  double objective = 1.0;      // SCIP's objective is the model's times this
  double objective_size = 1.0; // the size of the objective it was chosen for
};

// Units for the model `d` with its reformulation `r`; `cost`, `offset` and
// `q_weight` are the objective handed over first (the model's, or a
// level's). The objective's unit is `objective_size` where it is given (the
// sum of the sizes of the objective's terms, as handed over, at a point near
// the optimum), else the size that its terms of single columns tell (each
// square that is not centred beside its cost at its minimiser, the
// constant that the centred ones leave: scip/centring.h), else the middle
// size of its coefficients (columns in their units): an epigraph of the
// quadratic objective holds to SCIP's feasibility tolerance times its unit,
// and coefficients can be far larger than the terms at the optimum. SCIP
// gets the objective in about a thousandth of that unit (scaling.cpp).
Units choose_units(const ModelData& d, const reformulate::Reformulation& r, const std::vector<double>& cost,
                   double offset, double q_weight, double objective_size = NAN);

// Per column, the largest size its linear rows let it take through their
// sides and their integer columns alone: over its rows, a finite side plus
// the row's integer columns at their farther bounds, over the column's
// coefficient. 0 where no row tells (rows of continuous columns only, with
// sides 0); infinite where an integer column of a row has no finite bound.
// With `sizes` (per column; 0: none), a continuous column of a row counts
// at its size as an integer one does at its farther bound. With `least`,
// the smallest of those sizes over the column's rows that tell one (not 0):
// the size the tightest row gives it rather than the farthest it may go.
std::vector<double> row_reach(const ModelData& d, const std::vector<double>& sizes = {}, bool least = false);

// The factor a row is handed over times, from its coefficients (as handed
// over, columns in their units) and its finite sides.
double row_factor(const std::vector<double>& values, double lhs, double rhs);

}  // namespace pelmora::scip
