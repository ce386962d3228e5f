#include "solve/quality.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "solve/evaluate.h"

namespace pelmora::solve {
namespace {

// The largest of a set of violations, where it occurs, and their sum.
struct Worst {
  double largest = 0.0, sum = 0.0;
  int index = -1;
  void add(double v, int i) {
    sum += v;
    if (index < 0 || v > largest) {
      largest = v;
      index = i;
    }
  }
  void store(Solution& s, int value_attr, int index_attr, int sum_attr) const {
    s.model_number[value_attr] = largest;
    s.model_integer[index_attr] = std::max(index, 0);
    s.model_number[sum_attr] = sum;
  }
};

// How far a dual value is on the wrong side for its bounds: with the model's
// sense s, a value d belonging to a lower bound only must have s*d >= 0, to an
// upper bound only s*d <= 0, to neither d == 0; both bounds allow any sign.
double sign_violation(double d, double lower, double upper, int sense) {
  bool has_lower = lower > -1e100, has_upper = upper < 1e100;
  double v = sense * d;
  if (has_lower && has_upper) return 0.0;
  if (has_lower) return std::max(-v, 0.0);
  if (has_upper) return std::max(v, 0.0);
  return std::fabs(v);
}

double distance_to_bound(double value, double lower, double upper) {
  double d = INFINITY;
  if (lower > -1e100) d = std::fabs(value - lower);
  if (upper < 1e100) d = std::min(d, std::fabs(value - upper));
  return std::isinf(d) ? 0.0 : d;
}

}  // namespace

void add_quality(Solution& s, const ModelData& d, const std::vector<double>& x, const std::vector<double>* pi,
                 const std::vector<double>* rc, std::vector<double> gradient) {
  const Columns& v = d.vars;
  const Rows& r = d.rows;
  int n = v.size(), m = r.size();
  Worst bound, integrality, row;
  for (int j = 0; j < n; ++j) {
    bound.add(bound_violation(v, j, x[j]), j);
    integrality.add(integrality_violation(v.type[j], x[j]), j);
  }
  std::vector<double> activity(m);
  for (int i = 0; i < m; ++i) {
    activity[i] = row_activity(r, i, x.data());
    row.add(row_violation(r, i, activity[i]), i);
  }
  bound.store(s, A_BoundVio, A_BoundVioIndex, A_BoundVioSum);
  bound.store(s, A_BoundSVio, A_BoundSVioIndex, A_BoundSVioSum);
  row.store(s, A_ConstrVio, A_ConstrVioIndex, A_ConstrVioSum);
  row.store(s, A_ConstrSVio, A_ConstrSVioIndex, A_ConstrSVioSum);
  // With the slack of each row inside its bounds, the primal residual is the violation.
  row.store(s, A_ConstrResidual, A_ConstrResidualIndex, A_ConstrResidualSum);
  row.store(s, A_ConstrSResidual, A_ConstrSResidualIndex, A_ConstrSResidualSum);
  integrality.store(s, A_IntVio, A_IntVioIndex, A_IntVioSum);
  s.model_number[A_MaxVio] = std::max({bound.largest, row.largest, integrality.largest});
  if (!pi || !rc) return;

  // Dual figures: sign conditions of Pi (rows first) and RC (then columns,
  // numbered after the rows), the residual c + Qx - A'pi - rc per column, and
  // complementarity |dual| times the distance to the nearest bound (columns
  // first, then rows numbered after them).
  Worst dual, residual, complementarity;
  for (int i = 0; i < m; ++i) {
    dual.add(sign_violation((*pi)[i], r.lo[i], r.hi[i], d.sense), i);
  }
  if (gradient.size() != static_cast<size_t>(n)) objective_value(d, x.data(), gradient);
  for (int i = 0; i < m; ++i)
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) gradient[r.col[e]] -= r.val[e] * (*pi)[i];
  for (int j = 0; j < n; ++j) {
    dual.add(sign_violation((*rc)[j], v.lb[j], v.ub[j], d.sense), m + j);
    residual.add(std::fabs(gradient[j] - (*rc)[j]), j);
    complementarity.add(std::fabs((*rc)[j]) * distance_to_bound(x[j], v.lb[j], v.ub[j]), j);
  }
  for (int i = 0; i < m; ++i)
    complementarity.add(std::fabs((*pi)[i]) * distance_to_bound(activity[i], r.lo[i], r.hi[i]), n + i);
  dual.store(s, A_DualVio, A_DualVioIndex, A_DualVioSum);
  dual.store(s, A_DualSVio, A_DualSVioIndex, A_DualSVioSum);
  residual.store(s, A_DualResidual, A_DualResidualIndex, A_DualResidualSum);
  residual.store(s, A_DualSResidual, A_DualSResidualIndex, A_DualSResidualSum);
  s.model_number[A_ComplVio] = complementarity.largest;
  s.model_integer[A_ComplVioIndex] = std::max(complementarity.index, 0);
  s.model_number[A_ComplVioSum] = complementarity.sum;
}

}  // namespace pelmora::solve
