// Piecewise-linear constraints y = f(x), and piecewise-linear objectives:
// an epigraph (one column above every piece's line) when the function is
// convex for the objective's sense, else a column t = f(x) stated like a
// constraint. Both continue f beyond its end points with the end slopes.
#include <algorithm>

#include "core/errors.h"
#include "reformulate/kinds.h"
#include "reformulate/lambda_form.h"
#include "reformulate/pwl_function.h"

namespace pelmora::reformulate {
namespace {

PiecewiseSpec spec_of(const double* x, const double* y, size_t n) {
  PiecewiseSpec f;
  f.x.assign(x, x + n);
  f.y.assign(y, y + n);
  f.joined.assign(n > 0 ? n - 1 : 0, 1);
  return f;
}

}  // namespace

void reformulate_pwl(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  Owner owner = general_owner(b.data, gc);
  size_t first = g.entries.begin(gc), n = g.entries.size(gc);
  PiecewiseSpec f = spec_of(g.coef.data() + first, g.coef2.data() + first, n);
  set_rays(b, owner, f, g.var1[gc], g.var2[gc]);
  add_lambda_form(b, owner, f, g.var1[gc], g.var2[gc]);
}

void reformulate_pwl_objective(Builder& b, int col) {
  const PiecewiseObjectives& p = b.data.pwl;
  int list = p.list_of_var[col];
  size_t first = p.points.begin(list), n = p.points.size(list);
  const double *x = p.x.data() + first, *y = p.y.data() + first;
  Owner owner = objective_owner(b.data, col);
  b.replace_objective(col);
  PiecewiseFunction fn{x, y, n};
  if (x[n - 1] == x[0] && y[n - 1] == y[0]) {  // no slope to extend: a constant
    b.add_objective_constant(y[0]);
    return;
  }
  bool minimise = b.data.sense > 0;
  if (minimise ? fn.convex() : fn.concave()) {
    // t >= every piece's line (t <= for a maximised concave function).
    int t = b.add_column(owner, "t", -INFINITY, INFINITY, 'C', 1.0);
    for (size_t k = 0; k + 1 < n; ++k) {
      if (x[k + 1] == x[k]) continue;
      double slope = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
      b.add_row(owner, cat("piece", k), {{t, 1.0}, {col, -slope}}, minimise ? '>' : '<', y[k] - slope * x[k]);
    }
    return;
  }
  auto [low, high] = fn.range(b.bounds.lower(col), b.bounds.upper(col));
  int t = b.add_column(owner, "t", low, high, 'C', 1.0);
  PiecewiseSpec f = spec_of(x, y, n);
  set_rays(b, owner, f, col, t);
  add_lambda_form(b, owner, f, col, t);
}

}  // namespace pelmora::reformulate
