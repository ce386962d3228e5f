#include "scip/own_columns.h"

#include <cmath>

#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

constexpr int kNowhere = -1, kElsewhere = -2;

}  // namespace

OwnColumns::OwnColumns(const ModelData& d) : d_(d), own_(d.qconstrs.size()) {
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
}

bool OwnColumns::onto_sides(std::vector<double>& x, double feasibility) const {
  const QuadRows& q = d_.qconstrs;
  bool moved = false;
  for (int i = 0; i < q.size(); ++i) {
    if (own_[i].empty()) continue;
    double activity = solve::qconstr_activity(q, i, x.data());
    if (solve::qconstr_violation(q, i, activity) <= solve::qconstr_room(q, i, x.data(), feasibility)) continue;
    double want = q.rhs[i] - activity;  // the change of the activity that brings it onto its side
    int chosen = -1;
    double chosen_value = 0.0, chosen_to = 0.0;
    for (int j : own_[i]) {
      // The constraint's slope along column j at x (linear in it).
      double slope = 0.0;
      for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p)
        if (q.lin_col[p] == j) slope += q.lin_val[p];
      for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) {
        if (q.qrow[p] == j) slope += q.qval[p] * x[q.qcol[p]];
        else if (q.qcol[p] == j) slope += q.qval[p] * x[q.qrow[p]];
      }
      if (slope == 0.0) continue;
      double to = x[j] + want / slope;
      if (!std::isfinite(to) || to < d_.vars.lb[j] || to > d_.vars.ub[j]) continue;
      double from = x[j];
      x[j] = to;
      double value = solve::objective_value(d_, x.data(), 0);
      x[j] = from;
      if (chosen < 0 || d_.sense * (value - chosen_value) < 0) {
        chosen = j;
        chosen_value = value;
        chosen_to = to;
      }
    }
    if (chosen < 0) continue;
    x[chosen] = chosen_to;
    moved = true;
  }
  return moved;
}

}  // namespace pelmora::scip
