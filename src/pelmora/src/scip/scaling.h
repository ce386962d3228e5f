// The units in which a model is handed to SCIP. SCIP's tolerances are
// absolute for values below 1 (relative above): an objective of 1e-7 per
// unit, or a column counted in millions beside one counted in units, would
// have its differences swallowed by them. Each continuous column is handed
// in a unit of its size (x = scale * x'), the objective in a unit of its
// coefficients' size, and each row in a unit of its own; the results are
// read back in the model's units.
#pragma once

#include <cmath>
#include <vector>

#include "model/store.h"
#include "reformulate/reformulation.h"

namespace pelmora::scip {

struct Units {
  std::vector<double> column;  // per column of the model and of the reformulation: x = column * x'
  double objective = 1.0;      // SCIP's objective is the model's times this
};

// Units for the model `d` with its reformulation `r`; `cost` is the linear
// objective handed over first (the model's, or a level's). The objective's
// unit is the middle size of its coefficients (columns in their units), or, where
// `objective_size` is given (the sum of the sizes of the objective's terms
// at a point near the optimum), that: an epigraph of the quadratic objective
// holds to SCIP's feasibility tolerance times its unit, and coefficients
// can be far larger than the terms at the optimum.
Units choose_units(const ModelData& d, const reformulate::Reformulation& r, const std::vector<double>& cost,
                   double objective_size = NAN);

// The sum of the sizes of the objective's terms (`cost`, the quadratic
// objective and the constant) at x (the model's columns).
double objective_terms_size(const ModelData& d, const std::vector<double>& cost, const double* x);

// The factor a row is handed over times, from its coefficients (as handed
// over, columns in their units) and its finite sides.
double row_factor(const std::vector<double>& values, double lhs, double rhs);

}  // namespace pelmora::scip
