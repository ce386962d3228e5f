// How far each relaxed bound or row can usefully be violated. A larger
// violation never lets the elastic model reach a point it could not reach
// otherwise, so its artificial column may be capped there: the cap is the
// big-M of the count that a cardinality relaxation keeps, and the smaller it
// is, the finer the integrality tolerance the solve needs for an exact count
// (solve/exact_indicators.h).
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::feasrelax {

// An artificial column and the row of the elastic model it relaxes (a
// relaxed bound lives in a row of its own): raised towards the row's lower
// side, or lowered towards its upper side.
struct Relaxed {
  int col;
  int row;
  bool raises;
};

// Per artificial column: the largest violation that a point of `elastic`
// (the model with its artificial columns and rows in place) can need, over
// the bounds the model implies; `big_m` where that is unbounded or larger.
// Terms on columns from `first_artificial` on are the artificial ones.
std::vector<double> violation_caps(const ModelData& elastic, const std::vector<Relaxed>& relaxed,
                                   int first_artificial, double big_m);

}  // namespace pelmora::feasrelax
