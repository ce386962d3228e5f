/*
 * Repairs a solver's point in place and then judges it, so that small inaccuracies do not cost the
 * answer. Callers clamp with onto_bounds first, then lower norm results with settle_norms, and
 * test with keeps_model. The conic solve goes further when that test fails: raise_cone_sides, then
 * pull_onto_constraints on copies of the point, each followed by the test again. The repairs
 * promise nothing by themselves, since mending one constraint can break another; keeps_model
 * decides.
 */
#include "scip/interior_point_checks.h"

#include <algorithm>
#include <cmath>

#include "solve/evaluate.h"

namespace pelmora::scip {

void onto_bounds(const ModelData& d, const InteriorPointCall& call, std::vector<double>& x) {
  for (int j = 0; j < d.vars.size(); ++j) {
    if (is_fixed(call, j)) x[j] = call.fixed[j];
    else x[j] = std::clamp(x[j], d.vars.lb[j], d.vars.ub[j]);
  }
}

int settle_norms(const ModelData& d, const convex::ConvexParts& parts, const InteriorPointCall& call,
                 std::vector<double>& x) {
  // Taken before any y is lowered, as the loop below overwrites x; the lowered values stay in x
  // even when a row is refused.
  double before = solve::objective_value(d, x.data(), 0);
  int first = -1;
  for (int r = 0; r < static_cast<int>(parts.rows.size()); ++r) {
    const convex::ConvexRow& row = parts.rows[r];
    if (row.source != convex::Source::GenConstr) continue;
    // Rounding can leave the sum of squares slightly negative, and the square root would then be
    // NAN.
    double norm = std::sqrt(std::max(0.0, row.p_value(x.data())));
    if (x[row.y] - norm <= call.feasibility_tol) continue;
    if (first < 0) first = r;
    x[row.y] = norm;
  }
  if (first < 0) return -1;
  double after = solve::objective_value(d, x.data(), 0);
  // With a sense of 1, a tolerance of 1e-6 and an objective of 200 before, a rise of up to 2e-4 is
  // accepted.
  bool worse = d.sense * (after - before) > call.feasibility_tol * std::max(1.0, std::fabs(before));
  return worse ? first : -1;
}

bool raise_cone_sides(const ModelData& d, const convex::ConvexParts& parts, const InteriorPointCall& call,
                      bool beyond_room, std::vector<double>& x) {
  const QuadRows& q = d.qconstrs;
  bool moved = false;
  for (const convex::ConvexRow& row : parts.rows) {
    if (row.source != convex::Source::QConstr || row.shape == convex::Shape::Quadratic || is_fixed(call, row.y))
      continue;
    if (beyond_room && solve::qconstr_violation(q, row.index, solve::qconstr_activity(q, row.index, x.data())) <=
                           solve::qconstr_room(q, row.index, x.data(), call.feasibility_tol))
      continue;
    // With a sum of 8, no constant and a scale of 2, the need is 4: a cone takes y = 2, a rotated
    // cone with z = 0.5 takes y = 8.
    double need = (row.p_value(x.data()) + row.constant) / row.scale;  // y^2, or y z
    double y;
    if (row.shape == convex::Shape::Cone) {
      y = std::sqrt(std::max(0.0, need));
    } else {
      double z = x[row.z];
      if (!(z > 0.0)) continue;
      y = need / z;
    }
    y = std::nextafter(y, INFINITY);  // the rounding of the check's own sums
    // Sides are only ever raised, and one that would pass its upper bound stays as it is; the
    // negated test also skips a NAN.
    if (!(y > x[row.y]) || y > d.vars.ub[row.y]) continue;
    x[row.y] = y;
    moved = true;
  }
  return moved;
}

void pull_onto_constraints(const ModelData& d, const InteriorPointCall& call, const std::vector<double>& unit,
                           std::vector<double>& x) {
  const QuadRows& q = d.qconstrs;
  const Rows& r = d.rows;
  // Passes over the constraints in turn (projections onto each: where two
  // share columns, each pass leaves the other a little beyond its side).
  constexpr int kPasses = 20;
  // Onto half of what it holds to inside the side, not onto the side itself.
  constexpr double kInside = 0.5;
  std::vector<double> gradient(x.size(), 0.0);
  std::vector<int> touched;
  // Fixed columns never enter the gradient, so no move can shift them.
  auto add = [&](int j, double v) {
    if (is_fixed(call, j)) return;
    if (gradient[j] == 0.0) touched.push_back(j);
    gradient[j] += v;
  };
  // x moved along the gradient gathered so that the constraint's value
  // changes by `change` (to first order); the gradient cleared. Columns the
  // move would take past a bound leave the gradient and the others take
  // their share: clamped, z of a cone at its apex (x^2 <= s z, all near 0)
  // went to 0 under x, and the pull onto the cone undid the row's.
  constexpr int kBoundRounds = 3;
  // For x1 + x2 with units 1 and 10 and a change of -1.01, norm2 is 101 and the step -0.01: x1
  // moves by -0.01, x2 by -1.
  auto move = [&](double change) {
    double norm2 = 0.0;
    for (int j : touched) norm2 += gradient[j] * gradient[j] * unit[j] * unit[j];
    double step = norm2 > 0.0 ? change / norm2 : 0.0;
    for (int round = 0; round < kBoundRounds && step != 0.0; ++round) {
      bool dropped = false;
      for (int j : touched) {
        double to = x[j] + step * gradient[j] * unit[j] * unit[j];
        if (gradient[j] != 0.0 && (to < d.vars.lb[j] || to > d.vars.ub[j])) {
          gradient[j] = 0.0;
          dropped = true;
        }
      }
      if (!dropped) break;
      norm2 = 0.0;
      for (int j : touched) norm2 += gradient[j] * gradient[j] * unit[j] * unit[j];
      step = norm2 > 0.0 ? change / norm2 : 0.0;
    }
    for (int j : touched) {
      // The clamp still matters when the last round dropped a column, as the larger step it leaves
      // has not been tested against the bounds.
      if (step != 0.0) x[j] = std::clamp(x[j] + step * gradient[j] * unit[j] * unit[j], d.vars.lb[j], d.vars.ub[j]);
      gradient[j] = 0.0;
    }
    touched.clear();
    return step != 0.0;
  };
  for (int pass = 0; pass < kPasses; ++pass) {
    bool moved = false;
    for (int i = 0; i < r.size(); ++i) {
      double activity = 0.0, size = std::isfinite(r.rhs(i)) ? std::fabs(r.rhs(i)) : 0.0;
      for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
        activity += r.val[e] * x[r.col[e]];
        size += std::fabs(r.val[e] * x[r.col[e]]);
      }
      double excess = solve::row_violation(r, i, activity), room = call.feasibility_tol + solve::rounding_of(size);
      if (excess <= room) continue;
      for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) add(r.col[e], r.val[e]);
      // An equality has no inside, so its move aims at the side itself.
      double inside = r.lo[i] == r.hi[i] ? 0.0 : kInside * room;
      // move stands before || so that it runs even when an earlier constraint has already moved.
      moved = move(activity > r.hi[i] ? -(excess + inside) : excess + inside) || moved;
    }
    for (int i = 0; i < q.size(); ++i) {
      double excess = solve::qconstr_violation(q, i, solve::qconstr_activity(q, i, x.data()));
      double room = solve::qconstr_room(q, i, x.data(), call.feasibility_tol);
      if (excess <= room || q.sense[i] == '=') continue;
      for (size_t e = q.lin.begin(i); e < q.lin.end(i); ++e) add(q.lin_col[e], q.lin_val[e]);
      for (size_t e = q.quad.begin(i); e < q.quad.end(i); ++e) {
        // Both partial derivatives of q x_r x_c; for a square the two calls add up, 3x^2 at x = 2
        // giving 6 + 6 = 12.
        add(q.qrow[e], q.qval[e] * x[q.qcol[e]]);
        add(q.qcol[e], q.qval[e] * x[q.qrow[e]]);
      }
      double change = excess + kInside * room;
      moved = move(q.sense[i] == '<' ? -change : change) || moved;
    }
    if (!moved) return;
  }
}

bool keeps_model(const ModelData& d, const convex::ConvexParts& parts, double tol, const std::vector<double>& x) {
  // Written as a negated test so that a NAN fails it.
  for (int j = 0; j < d.vars.size(); ++j)
    if (!(x[j] >= d.vars.lb[j] - tol && x[j] <= d.vars.ub[j] + tol)) return false;
  if (solve::row_excess(d.rows, x.data(), tol) > 1.0) return false;
  if (d.qconstrs.size() > 0 && solve::qconstr_excess(d.qconstrs, x.data(), tol) > 1.0) return false;
  for (const convex::ConvexRow& row : parts.rows) {
    if (row.source != convex::Source::GenConstr) continue;
    double norm = std::sqrt(std::max(0.0, row.p_value(x.data())));
    // Both directions count, as the constraint is an equality; at a norm of 500 and a tolerance of
    // 1e-6, y may be 5e-4 off.
    if (std::fabs(x[row.y] - norm) > tol * std::max(1.0, norm)) return false;
  }
  return true;
}

}  // namespace pelmora::scip
