/*
 * Splits the objective's lone squares off so that each can be measured from a point near its own
 * minimum. centre_squares picks the centres. leave_to_squares then moves the matching amounts out
 * of the costs and the constant, in place, so running it twice on one vector shifts twice.
 * handed_size sums the absolute terms of that split and needs the same Centring and weight.
 */
#include "scip/centring.h"

#include <algorithm>
#include <cmath>

#include "solve/evaluate.h"

namespace pelmora::scip {

Centring centre_squares(const ModelData& d, const std::vector<double>& cost, double q_weight) {
  int n = d.vars.size();
  Centring c;
  c.square.assign(n, 0.0);
  c.centre.assign(n, NAN);
  if (q_weight == 0.0) return c;
  std::vector<char> crossed(n, 0);
  for (size_t t = 0; t < d.qobj_val.size(); ++t) {
    int a = d.qobj_row[t], b = d.qobj_col[t];
    if (a == b) c.square[a] += q_weight * d.qobj_val[t];
    else crossed[a] = crossed[b] = 1;
  }
  for (int j = 0; j < n; ++j) {
    // One product with another column is enough to leave a column uncentred.
    if (crossed[j]) c.square[j] = 0.0;
    double q = c.square[j], linear = j < static_cast<int>(cost.size()) ? cost[j] : 0.0;
    if (q == 0.0 || linear == 0.0) continue;
    auto [lo, up] = solve::column_bounds(d.vars, j);
    if (d.vars.type[j] == 'S' || d.vars.type[j] == 'N') {
      lo = std::min(lo, 0.0);
      up = std::max(up, 0.0);
    }
    // For q = 1 and cost -6 this is 3; an upper bound of 2 makes it 2.
    c.centre[j] = std::clamp(-linear / (2.0 * q), lo, up);
  }
  return c;
}

void leave_to_squares(const Centring& c, std::vector<double>& cost, double& constant) {
  for (size_t j = 0; j < c.centre.size(); ++j) {
    if (!c.centred(static_cast<int>(j))) continue;
    double q = c.square[j], s = c.centre[j];
    // With q = 1, cost -6 and s = 2, cost -2 and constant -4 remain: (x - 2)^2 - 2x - 4 = x^2 -
    // 6x.
    cost[j] += 2.0 * q * s;
    constant -= q * s * s;
  }
}

double handed_size(const ModelData& d, const Centring& c, double q_weight, const std::vector<double>& cost,
                   double constant, const double* x) {
  double size = std::fabs(constant);
  for (size_t j = 0; j < cost.size() && j < static_cast<size_t>(d.vars.size()); ++j) size += std::fabs(cost[j] * x[j]);
  for (int j = 0; j < d.vars.size(); ++j)
    if (c.centred(j)) size += std::fabs(c.square[j]) * (x[j] - c.centre[j]) * (x[j] - c.centre[j]);
  for (size_t t = 0; t < d.qobj_val.size() && q_weight != 0.0; ++t) {
    int a = d.qobj_row[t], b = d.qobj_col[t];
    if (!(a == b && c.centred(a))) size += std::fabs(q_weight * d.qobj_val[t] * x[a] * x[b]);
  }
  return size;
}

}  // namespace pelmora::scip
