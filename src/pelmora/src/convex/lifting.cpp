#include "convex/lifting.h"

#include <algorithm>
#include <cmath>

namespace pelmora::convex {
namespace {

// The column holding a square's linear form: the model's own column when the
// form is one column (its coefficient moves into the weight), else a new
// free column tied to the form less its shift by a row.
LiftedSquare lift_square(solve::CompiledModel& c, const solve::SquareTerms& s, int k, double shift) {
  size_t b = s.entries.begin(k), e = s.entries.end(k);
  if (e - b == 1) return {s.col[b], -1, s.weight[k] * s.coef[b] * s.coef[b], shift / s.coef[b]};
  int w = c.add_column(0.0, -INFINITY, INFINITY);
  std::vector<int> index{w};
  std::vector<double> value{1.0};
  for (size_t p = b; p < e; ++p) {
    index.push_back(s.col[p]);
    value.push_back(-s.coef[p]);
  }
  c.add_row(index, value, -shift, -shift);
  return {w, -1, s.weight[k], 0.0, shift};
}

}  // namespace

Lifting lift(solve::CompiledModel& c, const ConvexParts& parts, int sense, double feasibility_tol) {
  Lifting out;
  out.first_column = c.num_col;
  for (const ConvexRow& r : parts.rows) {
    LiftedRow lr;
    lr.first_square = static_cast<int>(out.squares.size());
    for (int k = 0; k < r.squares.size(); ++k)
      out.squares.push_back(lift_square(c, r.squares, k, r.centred() ? r.shift[k] : 0.0));
    if (r.shape != Shape::Quadratic && r.constant > 0.0) {
      double root = std::sqrt(r.constant);
      out.squares.push_back({c.add_column(0.0, root, root), -1, 1.0});
    }
    lr.end_square = static_cast<int>(out.squares.size());
    std::vector<int> index;
    std::vector<double> value;
    for (int k = lr.first_square; k < lr.end_square; ++k) {
      out.squares[k].t = c.add_column(0.0, 0.0, INFINITY);
      index.push_back(out.squares[k].t);
      value.push_back(1.0);
    }
    double lower = -INFINITY, upper = 0.0;
    switch (r.shape) {
      case Shape::Quadratic:
        if (r.source == Source::Objective) {
          // The pieces of a centred objective hold its linear part and
          // constant too (convex/centring.h): sum t - e <= 0 all the same.
          lr.epigraph = c.add_column(sense * lr.unit, -INFINITY, INFINITY);
          index.push_back(lr.epigraph);
          value.push_back(-1.0);
          break;
        }
        // A constraint's pieces in a unit of its size: HiGHS's presolve
        // answered wrongly beside pieces of 1e9 (the row divided by it).
        lr.unit = std::max(1.0, std::fabs(r.rhs));
        index.insert(index.end(), r.lin_col.begin(), r.lin_col.end());
        for (double a : r.lin_val) value.push_back(a / lr.unit);
        upper = r.rhs / lr.unit;
        if (r.equality) lower = upper;
        break;
      case Shape::Cone:
        lr.cone_var = r.y;
        lr.alpha = std::sqrt(r.scale);
        index.push_back(r.y);
        value.push_back(-lr.alpha);
        break;
      case Shape::RotatedCone:
        lr.cone_var = r.y;
        index.push_back(r.z);
        value.push_back(-r.scale);
        break;
    }
    lr.aggregate_row = c.add_row(index, value, lower, upper);
    out.rows.push_back(lr);
  }
  // A row without terms (linear, or a quadratic constraint's) reads 0
  // against its sides; HiGHS would judge it at the rounds' finer tolerance,
  // so one within the model's is made to hold exactly.
  c.hold_constant_rows(feasibility_tol);
  c.give_rows_a_column();  // the rows of quadratic constraints without terms
  return out;
}

}  // namespace pelmora::convex
