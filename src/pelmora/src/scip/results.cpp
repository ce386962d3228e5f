#include "scip/results.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "scip/continuous_rest.h"
#include "scip/own_columns.h"
#include "scip/polish.h"
#include "solve/evaluate.h"
#include "solve/pool.h"
#include "solve/pool_limit.h"
#include "solve/quadratic_results.h"
#include "solve/quality.h"
#include "solve/session.h"
#include "solve/status.h"

namespace pelmora::scip {
namespace {

using solve::StopReason;

bool integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

// A violation measured as SCIP measures it: relative to the size of what is
// compared where that exceeds the unit it was handed over in (1 in SCIP's
// units), beside the rounding of sums of that size.
bool within(double violation, double size, double unit, double feasibility) {
  return violation <= feasibility * std::max(unit, size) + solve::rounding_of(size);
}

// The unit of the model's values that a row handed over with the terms
// `values` (the model's units) has in SCIP (scip/scaling.h's row_factor).
double row_unit(const std::vector<double>& values) { return 1.0 / row_factor(values, 0.0, 0.0); }

// Whether x (the model's columns) keeps the model within SCIP's sense of
// the tolerances, in the units the model was handed over in.
bool keeps_model(const ModelData& d, const Units& u, const double* x, double feasibility, double integrality) {
  const Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    if (!std::isfinite(x[j])) return false;
    double size = std::max(std::fabs(v.lb[j]) < PMR_INFINITY ? std::fabs(v.lb[j]) : 0.0,
                           std::fabs(v.ub[j]) < PMR_INFINITY ? std::fabs(v.ub[j]) : 0.0);
    if (!within(solve::bound_violation(v, j, x[j]), size, u.column[j], feasibility) ||
        solve::integrality_violation(v.type[j], x[j]) > integrality)
      return false;
  }
  std::vector<double> scaled;
  const Rows& r = d.rows;
  for (int i = 0; i < r.size(); ++i) {
    double activity = 0.0, size = std::fabs(r.rhs(i));
    scaled.clear();
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) {
      double term = r.val[e] * x[r.col[e]];
      activity += term;
      size = std::max(size, std::fabs(term));
      scaled.push_back(r.val[e] * u.column[r.col[e]]);
    }
    if (!within(solve::row_violation(r, i, activity), size, row_unit(scaled), feasibility)) return false;
  }
  const QuadRows& q = d.qconstrs;
  for (int i = 0; i < q.size(); ++i) {
    double size = std::fabs(q.rhs[i]);
    scaled.clear();
    for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) {
      size = std::max(size, std::fabs(q.lin_val[p] * x[q.lin_col[p]]));
      scaled.push_back(q.lin_val[p] * u.column[q.lin_col[p]]);
    }
    for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) {
      size = std::max(size, std::fabs(q.qval[p] * x[q.qrow[p]] * x[q.qcol[p]]));
      scaled.push_back(q.qval[p] * u.column[q.qrow[p]] * u.column[q.qcol[p]]);
    }
    double activity = solve::qconstr_activity(q, i, x);
    if (!within(solve::qconstr_violation(q, i, activity), size, row_unit(scaled), feasibility)) return false;
  }
  return true;
}

// The value of column j nearest x within its domain: its bounds, 0 or its
// range for a semi-continuous or semi-integer one, an integer for an
// integer one.
double in_domain(const Columns& v, int j, double x) {
  char type = v.type[j];
  auto [lo, up] = solve::column_bounds(v, j);
  bool semi = type == 'S' || type == 'N';
  if (semi && (lo > up || x == 0.0)) return 0.0;
  double near = std::clamp(x, lo, up);
  if (semi && std::fabs(x) < std::fabs(x - near)) near = 0.0;
  return integer_type(type) ? std::nearbyint(near) : near;
}

}  // namespace

void into_domains(const ModelData& d, std::vector<double>& x) {
  for (int j = 0; j < d.vars.size(); ++j) x[j] = in_domain(d.vars, j, x[j]);
}

namespace {

// Whether x (the model's columns, in their domains) keeps the model within
// FeasibilityTol, mended where it does not.
bool settle(const Polisher& polisher, const ModelData& d, const Units& u, std::vector<double>& x, double feasibility,
            double integrality) {
  if (polisher.keeps(x)) return true;
  return polisher.mend(x) && keeps_model(d, u, x.data(), feasibility, integrality);
}

// How far x (the model's columns) is beyond the rows, quadratic
// constraints and norms as written, in units of what each holds to
// (solve::row_excess, solve::qconstr_excess, solve::norm_excess): at most 1
// where it keeps them all.
double excess_at(const ModelData& d, const std::vector<double>& x, double feasibility) {
  return std::max({solve::row_excess(d.rows, x.data(), feasibility),
                   solve::qconstr_excess(d.qconstrs, x.data(), feasibility),
                   solve::norm_excess(d.gen, x.data(), feasibility)});
}

// x brought onto what it breaks as written by the moves that change no
// row: columns of the quadratic constraints' own (s of x'Wx <= s z), and
// each norm's result set to the norm where that keeps the bounds and rows
// (`keeps`). Returns excess_at then.
double hold_cheaply(const OwnColumns& own, const ModelData& d, std::vector<double>& x, double feasibility,
                    const std::function<bool(const std::vector<double>&)>& keeps) {
  double excess = excess_at(d, x, feasibility);
  if (excess <= 1.0) return excess;
  std::vector<double> onto = x;
  if (own.onto_sides(onto, feasibility)) {
    x.swap(onto);
    excess = excess_at(d, x, feasibility);
    if (excess <= 1.0) return excess;
  }
  onto = x;
  if (own.onto_sides_in_sweeps(onto, feasibility)) {
    double swept = excess_at(d, onto, feasibility);
    if (swept < excess) {
      x.swap(onto);
      excess = swept;
      if (excess <= 1.0) return excess;
    }
  }
  if (solve::norm_excess(d.gen, x.data(), feasibility) > 1.0) {
    onto = x;
    solve::settle_norm_results(d.gen, onto.data());
    double settled = excess_at(d, onto, feasibility);
    if (settled < excess && keeps(onto)) {
      x.swap(onto);
      excess = settled;
    }
  }
  return excess;
}

// x (the model's columns, keeping the bounds and rows as the library holds
// them) brought onto the sides of the quadratic constraints it is beyond,
// by columns of their own (s of x'Wx <= s z), and where it still misses
// the rows or those constraints as written, to the nearest point that keeps
// them. Returns how far x is then beyond them (excess_at).
double hold(const Polisher& polisher, const OwnColumns& own, const ModelData& d, const Units& u,
            std::vector<double>& x, double feasibility, double integrality) {
  double excess = hold_cheaply(own, d, x, feasibility, [&](const std::vector<double>& y) { return polisher.keeps(y); });
  if (excess <= 1.0) return excess;
  std::vector<double> onto = x;
  if (polisher.mend(onto, true) && keeps_model(d, u, onto.data(), feasibility, integrality)) {
    double mended = excess_at(d, onto, feasibility);
    if (mended < excess) {
      x.swap(onto);
      excess = mended;
    }
  }
  return excess;
}

}  // namespace

bool settle_point(const ModelData& d, const ParamValues& p, const Units& u, std::vector<double>& x) {
  Polisher polisher(d, p, u, INFINITY);
  double feasibility = p.get_dbl(P_FeasibilityTol);
  if (!settle(polisher, d, u, x, feasibility, p.get_dbl(P_IntFeasTol))) return false;
  OwnColumns own(d);
  return hold_cheaply(own, d, x, feasibility, [&](const std::vector<double>& y) { return polisher.keeps(y); }) <= 1.0;
}

bool solution_of_model(const ModelData& d, const ParamValues& p, const std::vector<double>& x) {
  // General constraints other than norms are not judged here: a point of a
  // model with them is none that this can tell.
  const GeneralConstraints& g = d.gen;
  for (int k = 0; k < g.size(); ++k)
    if (g.type[k] != PMR_GENCONSTR_NORM || g.dval[k] != 2.0) return false;
  double feasibility = p.get_dbl(P_FeasibilityTol);
  return x.size() >= static_cast<size_t>(d.vars.size()) &&
         solve::keeps_linear_model(d, x.data(), feasibility, p.get_dbl(P_IntFeasTol)) &&
         solve::keeps_sos(d.sos, x.data(), feasibility) && excess_at(d, x, feasibility) <= 1.0;
}

std::vector<ScipPoint> read_points(ScipSession& s, const ScipModel& m, const ModelData& d, const ParamValues& p,
                                   const std::function<double(const double*)>& level,
                                   const std::function<double(const double*)>& size, double seconds_left) {
  std::vector<ScipPoint> points;
  int stage = s.api.SCIPgetStage(s.get());
  if (stage < kStageTransformed) return points;
  int count = s.api.SCIPgetNSols(s.get());
  Sol** sols = s.api.SCIPgetSols(s.get());
  double feasibility = p.get_dbl(P_FeasibilityTol), integrality = p.get_dbl(P_IntFeasTol);
  int n = m.model_columns;
  Polisher polisher(d, p, m.units, seconds_left);
  OwnColumns own(d);
  auto evaluate = [&](ScipPoint& point) {
    point.objective = solve::objective_value(d, point.x.data(), 0);
    point.level = level(point.x.data());
    point.size = size(point.x.data());
  };
  for (int k = 0; k < count && sols; ++k) {
    ScipPoint point;
    point.x.resize(m.vars.size());
    for (size_t j = 0; j < m.vars.size(); ++j)
      point.x[j] = m.value(static_cast<int>(j), s.api.SCIPgetSolVal(s.get(), sols[k], m.vars[j]));
    if (!keeps_model(d, m.units, point.x.data(), feasibility, integrality)) continue;
    into_domains(d, point.x);
    evaluate(point);
    points.push_back(std::move(point));
  }
  // SCIP stores its solutions best first by its own values; the model's
  // values at the points decide. The best is polished (its continuous part
  // solved exactly for its integer values), the others where they miss
  // FeasibilityTol; one that still misses it is mended, and dropped where
  // that fails too: SCIP's relative tolerances in its units leave rows of
  // the model broken by far more. SCIP's points lean on the quadratic
  // constraints and norms by its tolerance in its units too (1e-6 of their
  // size), which gains the objective that share: each is brought onto
  // their sides where it is beyond what they hold to (solve::qconstr_excess,
  // solve::norm_excess), and dropped where it stays beyond, the best too:
  // no point shown or answered breaks the model.
  int sense = d.sense;
  auto by_value = [&](const ScipPoint& a, const ScipPoint& b) { return sense * (a.level - b.level) < 0; };
  std::stable_sort(points.begin(), points.end(), by_value);
  std::vector<ScipPoint> kept;
  for (size_t k = 0; k < points.size(); ++k) {
    std::vector<double> x(points[k].x.begin(), points[k].x.begin() + n);
    std::vector<double> before = x;
    bool polished = (kept.empty() || !polisher.keeps(x)) && polisher.polish(x);
    if (!polished && !settle(polisher, d, m.units, x, feasibility, integrality)) continue;
    points[k].held = hold(polisher, own, d, m.units, x, feasibility, integrality) <= 1.0;
    if (x != before) {
      std::copy(x.begin(), x.end(), points[k].x.begin());
      evaluate(points[k]);
    }
    // The best that cannot be brought onto the constraints: the optimum of
    // the continuous rest at its integer values, where the interior-point
    // solve takes the model, else it is dropped too.
    if (!points[k].held && kept.empty())
      settle_continuous_rest(s.host, d, points[k], level, size, seconds_left);
    if (!points[k].held) continue;
    kept.push_back(std::move(points[k]));
  }
  std::stable_sort(kept.begin(), kept.end(), by_value);
  return kept;
}

int read_status(ScipSession& s, const ScipLimits& limits, bool has_solution) {
  if (s.gave_up() || s.stalled()) return has_solution ? PMR_SUBOPTIMAL : PMR_NUMERIC;
  // terminate, Ctrl-C or the host's stop that came where SCIP no longer
  // looked (at the end of its run, between polls): the run was still stopped.
  if (s.stop_reason() == StopReason::None && s.host.stop_everything_now())
    return PMR_INTERRUPTED;
  switch (s.stop_reason()) {
    case StopReason::Terminate:
    case StopReason::Signal: return PMR_INTERRUPTED;
    case StopReason::IterationLimit: return PMR_ITERATION_LIMIT;
    case StopReason::MemoryLimit: return PMR_MEM_LIMIT;
    default: break;
  }
  switch (s.api.SCIPgetStatus(s.get())) {
    case kStatusOptimal:
    case kStatusGapLimit: return has_solution ? PMR_OPTIMAL : PMR_NUMERIC;
    case kStatusInfeasible:
      // With an objective limit, "infeasible" says that no solution is better.
      return limits.cutoff ? PMR_CUTOFF : PMR_INFEASIBLE;
    case kStatusUnbounded: return has_solution ? PMR_UNBOUNDED : PMR_INF_OR_UNBD;
    case kStatusInfOrUnbd: return PMR_INF_OR_UNBD;
    case kStatusUserInterrupt: return PMR_INTERRUPTED;
    case kStatusNodeLimit:
    case kStatusTotalNodeLimit: return PMR_NODE_LIMIT;
    case kStatusTimeLimit: return PMR_TIME_LIMIT;
    case kStatusMemLimit: return PMR_MEM_LIMIT;
    case kStatusPrimalLimit:
    case kStatusDualLimit: return PMR_USER_OBJ_LIMIT;
    case kStatusSolLimit:
    case kStatusBestSolLimit: return PMR_SOLUTION_LIMIT;
    default: return has_solution ? PMR_SUBOPTIMAL : PMR_NUMERIC;
  }
}

double read_bound(ScipSession& s, const ScipModel& m) {
  int stage = s.api.SCIPgetStage(s.get());
  if (stage < kStageTransformed) return NAN;
  double bound = s.api.SCIPgetDualbound(s.get()) / m.units.objective;
  return std::isfinite(bound) && std::fabs(bound) < 1e19 / m.units.objective ? bound : NAN;
}

std::unique_ptr<Solution> make_results(solve::Session& host, const ModelData& d, const ParamValues& p,
                                       std::vector<ScipPoint> points, int status, double bound, bool integer,
                                       int model_columns, bool* unsettled) {
  auto sol = std::make_unique<Solution>();
  int sense = d.sense;
  bool has_x = !points.empty() && solve::status_keeps_solution(status);
  // OPTIMAL only for a point that keeps the model, within the gap of the
  // bound SCIP proved.
  if (status == PMR_OPTIMAL && has_x) {
    double best = points[0].level, gap = std::fabs(best - bound);
    double room = std::max({p.get_dbl(P_MIPGapAbs), p.get_dbl(P_MIPGap) * std::fabs(best), 1e-9 * std::fabs(best)});
    if (!points[0].held || !std::isfinite(bound) || (sense * (best - bound) > 0 && gap > room)) {
      status = PMR_SUBOPTIMAL;
      if (unsettled) *unsettled = true;
    }
  }
  sol->status = status;
  sol->model_number[A_Runtime] = host.seconds();
  sol->model_number[A_IterCount] = host.iterations;
  sol->model_number[A_NodeCount] = host.nodes;
  sol->model_integer[A_BarIterCount] = host.barrier_iterations;
  bool bounded = status != PMR_INFEASIBLE && status != PMR_UNBOUNDED && status != PMR_INF_OR_UNBD;
  if (has_x) {
    std::vector<double> x(points[0].x.begin(), points[0].x.begin() + model_columns);
    sol->model_number[A_ObjVal] = points[0].objective;
    std::vector<double> slack(d.rows.size());
    for (int i = 0; i < d.rows.size(); ++i) slack[i] = d.rows.rhs(i) - solve::row_activity(d.rows, i, x.data());
    sol->element_number[A_Slack] = std::move(slack);
    solve::add_quadratic_results(*sol, host, x, points[0].x, nullptr);
    solve::add_quality(*sol, d, x, nullptr, nullptr);
    size_t keep = integer ? static_cast<size_t>(std::max(1, p.get_int(P_PoolSolutions))) : 1;
    solve::PoolLimit limit(p, points[0].level, sense);
    limit.tighten(p.get_dbl(P_Cutoff));
    for (size_t k = 0; k < points.size() && sol->pool_x.size() < keep; ++k) {
      if (k > 0 && !limit.keeps(points[k].level)) break;
      sol->pool_objective.push_back(points[k].objective);
      sol->pool_x.emplace_back(points[k].x.begin(), points[k].x.begin() + model_columns);
    }
    sol->solution_count = static_cast<int>(sol->pool_x.size());
    solve::record_objective_values(d, *sol);
    sol->element_number[A_X] = std::move(x);
  }
  if (bounded && (has_x || std::isfinite(bound)))
    record_bound(*sol, d, bound, has_x ? &points[0].level : nullptr, integer);
  return sol;
}

void record_bound(Solution& sol, const ModelData& d, double bound, const double* level, bool integer) {
  int sense = d.sense;
  double shown = std::isfinite(bound) ? bound : sense > 0 ? -PMR_INFINITY : PMR_INFINITY;
  if (level) shown = sense > 0 ? std::min(shown, *level) : std::max(shown, *level);
  sol.model_number[A_ObjBoundC] = shown;
  if (std::isfinite(bound) && solve::integral_objective(d))
    shown = sense > 0 ? std::ceil(shown - 1e-6) : std::floor(shown + 1e-6);
  if (level) shown = sense > 0 ? std::min(shown, *level) : std::max(shown, *level);
  sol.model_number[A_ObjBound] = shown;
  sol.model_number[A_PoolObjBound] = shown;
  if (integer) {
    double gap = PMR_INFINITY;
    if (level && std::isfinite(bound)) {
      if (*level != 0.0) gap = std::fabs(*level - shown) / std::fabs(*level);
      else if (shown == 0.0) gap = 0.0;
    }
    sol.model_number[A_MIPGap] = gap;
  }
}

}  // namespace pelmora::scip
