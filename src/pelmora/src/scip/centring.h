// The objective's squares of single columns, centred for SCIP: a column
// whose only quadratic term is its square q x^2 beside a cost c x is
// measured from the value s = -c / 2q (within its bounds; 0 joins a semi-
// continuous column's) that takes up the cost:
//   q x^2 + c x = q (x - s)^2 + (c + 2 q s) x - q s^2.
// Expanded, (x - 1e5)^2 is x^2 - 2e5 x + 1e10, whose value near its minimum
// is a difference of large numbers that SCIP's tolerances, in the unit of
// those numbers, would not tell; centred, the large numbers meet only in the
// objective's constant, which is exact.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::scip {

struct Centring {
  std::vector<double> square;  // per model column: q of its lone square (times the weight); 0: none
  std::vector<double> centre;  // per model column: s where it is centred, else NAN

  bool centred(int j) const { return !centre.empty() && centre[j] == centre[j]; }
};

// The centring of `d`'s objective with linear costs `cost` and its quadratic
// terms times `q_weight` (0: no quadratic objective, nothing centred).
Centring centre_squares(const ModelData& d, const std::vector<double>& cost, double q_weight);

// The linear costs and the constant left once the centred squares take
// their share.
void leave_to_squares(const Centring& c, std::vector<double>& cost, double& constant);

// The sum of the sizes of the objective's terms at x as SCIP gets them: the
// centred squares, the other quadratic terms, the costs and the constant
// left (`cost` and `constant` as leave_to_squares left them).
double handed_size(const ModelData& d, const Centring& c, double q_weight, const std::vector<double>& cost,
                   double constant, const double* x);

}  // namespace pelmora::scip
