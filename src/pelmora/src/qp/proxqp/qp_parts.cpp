/*
 * Splits a QP into the minimised form ProxQP takes and turns its multipliers back into HiGHS's
 * duals; the row lists made on the way in place the multipliers on the way out, so both need the
 * same QP.
 */
#include "qp/proxqp/qp_parts.h"

namespace pelmora::solve {

double proxqp_side(double v, double infinity) {
  if (v >= 1e100) return infinity;
  if (v <= -1e100) return -infinity;
  return v;
}

QpParts take_apart(const LinearForm& f, double infinity) {
  QpParts p;
  p.n = f.num_col();
  p.sense = f.sense;
  p.g.resize(p.n);
  for (int j = 0; j < p.n; ++j) p.g[j] = f.sense * f.cost[j];
  for (int i = 0; i < f.num_row(); ++i) {
    double lo = f.row_lower[i], up = f.row_upper[i];
    // A row with neither side finite enters neither list, so its dual stays 0.
    if (lo == up && lo > -1e100 && up < 1e100) p.equal_rows.push_back(i);
    else if (lo > -1e100 || up < 1e100) p.other_rows.push_back(i);
  }
  p.lower.resize(p.n);
  p.upper.resize(p.n);
  for (int j = 0; j < p.n; ++j) {
    p.lower[j] = proxqp_side(f.col_lower[j], infinity);
    p.upper[j] = proxqp_side(f.col_upper[j], infinity);
    if (f.col_lower[j] > -1e100 || f.col_upper[j] < 1e100) p.bounded.push_back(j);
  }
  return p;
}

void highs_duals(const LinearForm& f, const QpParts& parts, const double* y, const double* z, const double* box,
                 QpAnswer& answer) {
  answer.row_dual.assign(f.num_row(), 0.0);
  answer.col_dual.assign(parts.n, 0.0);
  // With sense 1 or -1, grad f = -sense * (A'y + C'z + box): when maximising, y = 2 gives a row
  // dual of 2.
  for (size_t k = 0; k < parts.equal_rows.size(); ++k) answer.row_dual[parts.equal_rows[k]] = -parts.sense * y[k];
  for (size_t k = 0; k < parts.other_rows.size(); ++k) answer.row_dual[parts.other_rows[k]] = -parts.sense * z[k];
  for (int j = 0; j < parts.n; ++j) answer.col_dual[j] = -parts.sense * box[j];
}

}  // namespace pelmora::solve
