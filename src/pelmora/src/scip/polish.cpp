#include "scip/polish.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "reformulate/reformulation.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/highs_instance.h"

namespace pelmora::scip {

namespace {

// HiGHS's QP iterations allowed: a QP whose integers are held ends in about
// as many iterations as it has columns and rows, or not at all.
constexpr double kCapIterations = 1000, kCapPerLine = 10;

// The relaxation `c` (model units) in `u`'s units: x = column * x'.
void in_units(solve::CompiledModel& c, const Units& u) {
  int n = static_cast<int>(u.column.size());
  for (int j = 0; j < c.num_col && j < n; ++j) {
    double unit = u.column[j];
    c.cost[j] *= unit * u.objective;
    if (std::isfinite(c.col_lower[j])) c.col_lower[j] /= unit;
    if (std::isfinite(c.col_upper[j])) c.col_upper[j] /= unit;
  }
  c.offset *= u.objective;
  c.own_rows();
  for (int k = 0; k < c.num_nz; ++k)
    if (c.own_index[k] < n) c.own_value[k] *= u.column[c.own_index[k]];
  solve::HessianLower& h = c.hessian;
  for (int j = 0; j + 1 < static_cast<int>(h.start.size()); ++j)
    for (int k = h.start[j]; k < h.start[j + 1]; ++k)
      h.value[k] *= (j < n ? u.column[j] : 1.0) * (h.index[k] < n ? u.column[h.index[k]] : 1.0) * u.objective;
}

}  // namespace

Polisher::Polisher(const ModelData& d, const ParamValues& p, const Units& units, double seconds)
    : d_(d), p_(p), units_(units), seconds_(seconds) {
  bool plain = !reformulate::needs_reformulation(d);
  able_ = plain && d.objectives.size() == 1 && d.qconstrs.size() == 0;
  mendable_ = plain && std::all_of(d.qconstrs.sense.begin(), d.qconstrs.sense.end(), [](char s) { return s != '='; });
}

bool Polisher::keeps(const std::vector<double>& x) const {
  return solve::keeps_linear_model(d_, x.data(), p_.get_dbl(P_FeasibilityTol), p_.get_dbl(P_IntFeasTol));
}

bool Polisher::polish(std::vector<double>& x) const {
  if (!able_) return false;
  try {
    // HiGHS's QP solver may fail in one set of units and not in the other;
    // SCIP's are tried first where they differ from the model's.
    bool rescaled = units_.objective != 1.0 ||
                    std::any_of(units_.column.begin(), units_.column.end(), [](double u) { return u != 1.0; });
    return solve_fixed(x, rescaled) || (rescaled && solve_fixed(x, false));
  } catch (const Failure&) {
    return false;  // HiGHS cannot take it: SCIP's point stands
  }
}

solve::CompiledModel Polisher::held(const std::vector<double>& x, double q_weight) const {
  double tol = p_.get_dbl(P_FeasibilityTol);
  // The continuous relaxation, its integer values held.
  solve::CompiledModel c = solve::compile(d_, true, p_.get_dbl(P_PSDTol), q_weight);
  const Columns& v = d_.vars;
  for (int j = 0; j < v.size(); ++j) {
    char type = v.type[j];
    bool off = (type == 'S' || type == 'N') && std::fabs(x[j]) <= tol;
    if (off) {
      c.col_lower[j] = c.col_upper[j] = 0.0;
    } else if (type == 'B' || type == 'I' || type == 'N') {
      c.col_lower[j] = c.col_upper[j] = std::nearbyint(x[j]);
    } else if (type == 'S') {
      c.col_lower[j] = solve::highs_value(v.lb[j]);
      c.col_upper[j] = solve::highs_value(v.ub[j]);
    }
  }
  return c;
}

bool Polisher::run(const solve::CompiledModel& c, bool scaled, std::vector<double>& point) const {
  solve::HighsInstance highs;
  highs.set_bool("output_flag", false);
  // As the solve's other runs of HiGHS.
  highs.set_int("threads", p_.get_int(P_Threads));
  if (std::isfinite(seconds_)) highs.set_double("time_limit", std::max(0.0, seconds_));
  highs.set_int("qp_iteration_limit", static_cast<int>(kCapIterations + kCapPerLine * (c.num_col + c.num_row)));
  solve::pass_model(c, highs);
  int status = highs.as_run([](void* h) { return Highs_run(h); });
  if (status == kHighsStatusError || Highs_getModelStatus(highs.get()) != kHighsModelStatusOptimal)
    return false;
  const Columns& v = d_.vars;
  if (!solve::feasible_solution(highs, v.size(), point)) return false;
  if (scaled)
    for (int j = 0; j < v.size(); ++j) point[j] *= units_.column[j];
  return keeps(point);
}

bool Polisher::solve_fixed(std::vector<double>& x, bool scaled) const {
  solve::CompiledModel c = held(x, 1.0);
  if (scaled) in_units(c, units_);
  // The best point for these integer values that keeps the model: SCIP's
  // may seem better only as far as it leans on its tolerances. (HiGHS's QP
  // solver may call a worse point optimal: that one is not taken.)
  std::vector<double> polished;
  if (!run(c, scaled, polished)) return false;
  double before = solve::objective_value(d_, x.data(), 0), after = solve::objective_value(d_, polished.data(), 0);
  double room = p_.get_dbl(P_FeasibilityTol) * solve::objective_terms(d_, x.data());
  if (d_.sense * (after - before) > room) return false;
  x.swap(polished);
  return true;
}

bool Polisher::mend(std::vector<double>& x, bool onto_sides) const {
  if (!mendable_) return false;
  try {
    solve::CompiledModel c = held(x, 0.0);
    // Each quadratic constraint no further beyond its side than at x along
    // its tangent there, or onto its side (`onto_sides`): the move is of the
    // size of SCIP's tolerances, and the caller judges the constraint itself
    // at the point found.
    const QuadRows& q = d_.qconstrs;
    for (int i = 0; i < q.size(); ++i) {
      std::vector<double> gradient(d_.vars.size(), 0.0);
      for (size_t e = q.lin.begin(i); e < q.lin.end(i); ++e) gradient[q.lin_col[e]] += q.lin_val[e];
      for (size_t e = q.quad.begin(i); e < q.quad.end(i); ++e) {
        gradient[q.qrow[e]] += q.qval[e] * x[q.qcol[e]];
        gradient[q.qcol[e]] += q.qval[e] * x[q.qrow[e]];
      }
      // In a unit that brings its largest coefficient in SCIP's units to 1.
      double largest = 0.0;
      for (int j = 0; j < d_.vars.size(); ++j) largest = std::max(largest, std::fabs(gradient[j] * units_.column[j]));
      if (!(largest > 0.0) || !std::isfinite(largest)) continue;
      std::vector<int> index;
      std::vector<double> value;
      double at = 0.0;
      for (int j = 0; j < d_.vars.size(); ++j)
        if (gradient[j] != 0.0) {
          index.push_back(j);
          value.push_back(gradient[j] / largest);
          at += gradient[j] / largest * x[j];
        }
      double room = (q.rhs[i] - solve::qconstr_activity(q, i, x.data())) / largest;
      if (q.sense[i] == '<') c.add_row(index, value, -INFINITY, at + (onto_sides ? room : std::max(0.0, room)));
      else c.add_row(index, value, at + (onto_sides ? room : std::min(0.0, room)), INFINITY);
    }
    // The nearest such point in SCIP's units, sum |x' - x'_0| (an LP: HiGHS's
    // QP solver called points far from the nearest optimal): x' - p + n = x'_0.
    in_units(c, units_);
    int columns = c.num_col;
    std::fill(c.cost.begin(), c.cost.end(), 0.0);
    c.offset = 0.0;
    c.sense = 1;
    c.hessian = solve::HessianLower{};
    for (int j = 0; j < columns && j < d_.vars.size(); ++j) {
      if (!(c.col_lower[j] < c.col_upper[j])) continue;
      int above = c.add_column(1.0, 0.0, INFINITY), below = c.add_column(1.0, 0.0, INFINITY);
      double at = x[j] / units_.column[j];
      c.add_row({j, above, below}, {1.0, -1.0, 1.0}, at, at);
    }
    std::vector<double> mended;
    if (!run(c, true, mended)) return false;
    x.swap(mended);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace pelmora::scip
