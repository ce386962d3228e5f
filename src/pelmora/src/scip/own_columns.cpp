#include "scip/own_columns.h"

#include <cmath>

#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

constexpr int kNowhere = -1, kElsewhere = -2;
// Sweeps over the quadratic constraints, each moving columns in no linear row.
constexpr int kSweeps = 4;

// The step t of column j that brings quadratic constraint i's activity at x
// by `want`: the root nearest 0 of a t^2 + slope t = want, where a is the
// coefficient of x_j^2 and slope the activity's derivative along x_j at x
// (NAN: none).
double step_along(const QuadRows& q, int i, const std::vector<double>& x, int j, double want) {
  double a = 0.0, slope = 0.0;
  for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p)
    if (q.lin_col[p] == j) slope += q.lin_val[p];
  for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) {
    int r = q.qrow[p], c = q.qcol[p];
    if (r == j && c == j) {
      a += q.qval[p];
      slope += 2.0 * q.qval[p] * x[j];
    } else if (r == j) {
      slope += q.qval[p] * x[c];
    } else if (c == j) {
      slope += q.qval[p] * x[r];
    }
  }
  if (a == 0.0) return slope != 0.0 ? want / slope : NAN;
  double disc = slope * slope + 4.0 * a * want;
  if (disc < 0.0) return NAN;
  // The root nearest 0, without the cancellation of slope and the root.
  double root = std::sqrt(disc), far = slope >= 0.0 ? -slope - root : -slope + root;
  return far != 0.0 ? -2.0 * want / far : NAN;
}

}  // namespace

OwnColumns::OwnColumns(const ModelData& d) : d_(d), own_(d.qconstrs.size()), free_(d.qconstrs.size()) {
  // The one quadratic constraint each column meets (kNowhere: none,
  // kElsewhere: a row, another constraint or a square of its own).
  std::vector<int> place(d.vars.size(), kNowhere);
  auto meets = [&](int j, int where) {
    if (j < 0 || j >= static_cast<int>(place.size())) return;
    place[j] = place[j] == kNowhere || place[j] == where ? where : kElsewhere;
  };
  for (int j : d.rows.col) meets(j, kElsewhere);
  for (int j : d.sos.col) meets(j, kElsewhere);
  const GeneralConstraints& g = d.gen;
  for (int k = 0; k < g.size(); ++k) {
    meets(g.var1[k], kElsewhere);
    meets(g.var2[k], kElsewhere);
  }
  for (int j : g.col) meets(j, kElsewhere);
  const QuadRows& q = d.qconstrs;
  for (int i = 0; i < q.size(); ++i) {
    for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) meets(q.lin_col[p], i);
    for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) {
      bool square = q.qrow[p] == q.qcol[p];
      meets(q.qrow[p], square ? kElsewhere : i);
      meets(q.qcol[p], square ? kElsewhere : i);
    }
  }
  for (int j = 0; j < d.vars.size(); ++j)
    if (place[j] >= 0 && d.vars.type[j] == 'C') own_[place[j]].push_back(j);
  std::vector<char> bound(d.vars.size(), 0);
  for (int j : d.rows.col) bound[j] = 1;
  for (int j : d.sos.col) bound[j] = 1;
  for (int k = 0; k < g.size(); ++k) {
    if (g.var1[k] >= 0) bound[g.var1[k]] = 1;
    if (g.var2[k] >= 0) bound[g.var2[k]] = 1;
  }
  for (int j : g.col) bound[j] = 1;
  for (int i = 0; i < q.size(); ++i) {
    std::vector<char> seen(d.vars.size(), 0);
    auto add = [&](int j) {
      if (!seen[j] && !bound[j] && d.vars.type[j] == 'C') free_[i].push_back(j);
      seen[j] = 1;
    };
    for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) add(q.lin_col[p]);
    for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) {
      add(q.qrow[p]);
      add(q.qcol[p]);
    }
  }
}

double OwnColumns::excess(const std::vector<double>& x, int i, double feasibility) const {
  const QuadRows& q = d_.qconstrs;
  return solve::qconstr_violation(q, i, solve::qconstr_activity(q, i, x.data())) /
         solve::qconstr_room(q, i, x.data(), feasibility);
}

bool OwnColumns::move_onto_side(std::vector<double>& x, int i, const std::vector<int>& columns, double feasibility,
                                bool others) const {
  const QuadRows& q = d_.qconstrs;
  double want = q.rhs[i] - solve::qconstr_activity(q, i, x.data());  // the change that brings it onto its side
  // The move that leaves the other constraints least beyond their sides
  // (where they may change), then costs the objective least.
  int chosen = -1;
  double chosen_to = 0.0, chosen_beyond = INFINITY, chosen_value = 0.0;
  for (int j : columns) {
    double to = x[j] + step_along(q, i, x, j, want);
    if (!std::isfinite(to) || to < d_.vars.lb[j] || to > d_.vars.ub[j]) continue;
    double from = x[j];
    x[j] = to;
    double beyond = 1.0;
    for (int k = 0; others && k < q.size(); ++k)
      if (k != i) beyond = std::max(beyond, excess(x, k, feasibility));
    double value = solve::objective_value(d_, x.data(), 0);
    x[j] = from;
    if (chosen < 0 || beyond < chosen_beyond || (beyond == chosen_beyond && d_.sense * (value - chosen_value) < 0)) {
      chosen = j;
      chosen_to = to;
      chosen_beyond = beyond;
      chosen_value = value;
    }
  }
  if (chosen < 0) return false;
  x[chosen] = chosen_to;
  return true;
}

bool OwnColumns::onto_sides_in_sweeps(std::vector<double>& x, double feasibility) const {
  bool moved = false;
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    bool broken = false;
    for (int i = 0; i < d_.qconstrs.size(); ++i) {
      if (excess(x, i, feasibility) <= 1.0) continue;
      broken = true;
      moved = move_onto_side(x, i, free_[i], feasibility, true) || moved;
    }
    if (!broken) break;
  }
  return moved;
}

bool OwnColumns::onto_sides(std::vector<double>& x, double feasibility) const {
  bool moved = false;
  for (int i = 0; i < d_.qconstrs.size(); ++i)
    if (!own_[i].empty() && excess(x, i, feasibility) > 1.0)
      moved = move_onto_side(x, i, own_[i], feasibility, false) || moved;
  return moved;
}

}  // namespace pelmora::scip
