#include "scip/solve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "attrs/attr_table.h"
#include "callback/what_codes.h"
#include "core/errors.h"
#include "reformulate/reformulation.h"
#include "scip/centring.h"
#include "scip/handover.h"
#include "scip/ipopt_options.h"
#include "scip/callbacks.h"
#include "scip/parameters.h"
#include "scip/pool_search.h"
#include "scip/results.h"
#include "scip/semi_ends.h"
#include "scip/starts.h"
#include "solve/status.h"
#include "solve/evaluate.h"
#include "solve/highs_edits.h"
#include "solve/level.h"
#include "solve/objectives.h"
#include "solve/warm_start.h"

namespace pelmora::scip {
namespace {

// Columns from which SCIP's search runs Ipopt with our ordering (see attempt).
constexpr int kIpoptOrderedColumns = 1000;

// The variables of a solve, released before its SCIP instance is freed.
struct HeldModel {
  ScipSession& session;
  ScipModel model;
  explicit HeldModel(ScipSession& s) : session(s) {}
  ~HeldModel() { release(session, model); }
};

bool has_integers(const ModelData& d, const reformulate::Reformulation& r) {
  return d.sos.size() > 0 || !r.kept_general.empty() || r.adds_integers() ||
         std::any_of(d.vars.type.begin(), d.vars.type.end(), [](char t) { return t != 'C'; });
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

const char* status_name(int status) {
  switch (status) {
    case PMR_OPTIMAL: return "optimal";
    case PMR_INFEASIBLE: return "infeasible";
    case PMR_INF_OR_UNBD: return "infeasible or unbounded";
    case PMR_UNBOUNDED: return "unbounded";
    case PMR_CUTOFF: return "cutoff";
    case PMR_ITERATION_LIMIT: return "iteration limit";
    case PMR_NODE_LIMIT: return "node limit";
    case PMR_TIME_LIMIT: return "time limit";
    case PMR_SOLUTION_LIMIT: return "solution limit";
    case PMR_INTERRUPTED: return "interrupted";
    case PMR_USER_OBJ_LIMIT: return "objective limit";
    case PMR_MEM_LIMIT: return "memory limit";
    case PMR_SUBOPTIMAL: return "suboptimal";
    default: return "numeric trouble";
  }
}

// The weight of the quadratic objective in a level's objective (0: none).
double quadratic_weight(const ModelData& d, const solve::Level& level, bool multi) {
  if (std::find(level.objectives.begin(), level.objectives.end(), 0) == level.objectives.end()) return 0.0;
  return multi ? d.objectives[0].weight : 1.0;
}

// SCIP's counts of its last run join those of the solve.
void count_run(ScipSession& s, solve::Session& host) {
  if (s.api.SCIPgetStage(s.get()) < kStagePresolving) return;
  host.iterations += static_cast<double>(s.api.SCIPgetNLPIterations(s.get()));
  host.nodes += static_cast<double>(s.api.SCIPgetNTotalNodes(s.get()));
}

// The starts of the first level: the model's MIP starts, the last solve's
// solution, the caller's.
std::vector<std::vector<double>> first_starts(solve::Session& host, const ModelData& d, const ScipCall& call) {
  std::vector<std::vector<double>> starts = d.starts;
  const std::vector<double>& kept = host.model.warm_start().solution;
  if (!kept.empty() && kept.size() >= static_cast<size_t>(d.vars.size())) {
    const ParamValues& p = host.model.env().params;
    if (solve::is_feasible(d, kept.data(), p.get_dbl(P_FeasibilityTol), p.get_dbl(P_IntFeasTol)))
      starts.emplace_back(kept.begin(), kept.begin() + d.vars.size());
  }
  for (const std::vector<double>& x : call.starts) starts.push_back(x);
  return starts;
}

void log_summary(solve::Session& host, const Solution& sol) {
  auto value = [&](int attr) {
    auto it = sol.model_number.find(attr);
    return it == sol.model_number.end() ? std::string("-") : number(it->second);
  };
  host.message(cat("SCIP: ", status_name(sol.status), ", objective ", value(A_ObjVal), ", bound ", value(A_ObjBound),
                   ", ", sol.solution_count, " solutions, ", number(sol.model_number.at(A_NodeCount)), " nodes, ",
                   number(sol.model_number.at(A_Runtime)), " seconds\n"));
}

// One solve by SCIP, in units whose objective unit is the size `objective_size` (NAN: of its coefficients),
// at SCIP's finest feasibility tolerance where `finest`.
struct Attempt {
  std::unique_ptr<Solution> results;
  bool unsettled = false;      // SCIP's optimum is not one on the model's objective (results.h)
  std::vector<double> best;    // the best point (model columns); empty: none
  double best_size = NAN;      // the sum of the sizes of the objective's terms there
  double objective_size = 1.0; // the size the objective's unit was chosen for
  double bound = NAN;          // the bound it proved (with the loop's; NAN: none)
};

// A share of the objective's value that SCIP's finest tolerance on its
// terms must resolve (MIPGap where larger): below MIPGap's default, no
// search tells its answers apart anyway.
constexpr double kResolvedShare = 1e-4;

// Whether SCIP's answer in `a` (OPTIMAL or SUBOPTIMAL, time left) is one
// whose objective SCIP holds only to its finest tolerance times the size
// of the terms at it, more than MIPGap (MIPGapAbs) of its value: terms of
// 1e12 that cancel to an optimum of 10 leave SCIP unable to tell its point
// from better ones, and it proved bounds beyond the optimum.
bool unresolved(const ParamValues& p, const Attempt& a, double left) {
  if (!a.results || a.best.empty() || !(left > 0.0)) return false;
  if (a.results->status != PMR_OPTIMAL && a.results->status != PMR_SUBOPTIMAL) return false;
  auto x = a.results->model_number.find(A_ObjVal);
  if (x == a.results->model_number.end() || !std::isfinite(a.best_size)) return false;
  double share = std::max(kResolvedShare, p.get_dbl(P_MIPGap));
  return kFinestTolerance * a.best_size > std::max(p.get_dbl(P_MIPGapAbs), share * std::fabs(x->second));
}

// The best of the `starts` that are solutions of the model (a start SCIP
// refused at its tolerance, or one its answer is worse than) joins `points`
// (best first) where it is better than SCIP's best.
void keep_known_best(solve::Session& host, const ModelData& d, const ParamValues& p,
                     const std::vector<std::vector<double>>& starts, size_t columns,
                     const std::function<double(const double*)>& level,
                     const std::function<double(const double*)>& size, std::vector<ScipPoint>& points) {
  const ScipPoint* best = points.empty() ? nullptr : &points[0];
  ScipPoint known;
  bool found = false;
  for (const std::vector<double>& x : starts) {
    if (!solution_of_model(d, p, x)) continue;
    double value = level(x.data());
    double than = found ? known.level : best ? best->level : NAN;
    if (!std::isnan(than) && d.sense * (value - than) >= 0.0) continue;
    known.x.assign(columns, 0.0);
    std::copy(x.begin(), x.begin() + d.vars.size(), known.x.begin());
    known.objective = solve::objective_value(d, x.data(), 0);
    known.level = value;
    known.size = size(x.data());
    found = true;
  }
  if (!found) return;
  host.message(cat("A solution known before, of objective ", number(known.level),
                   ", is better than SCIP's: it stays the answer\n"));
  points.insert(points.begin(), std::move(known));
}

// Whether `bound` passes the value of `best` by more than what SCIP's
// tolerance `tolerance` leaves of the objective at it (and MIPGapAbs).
bool bound_passes(const ModelData& d, const ParamValues& p, const ScipPoint& best, double bound, double tolerance) {
  if (!std::isfinite(bound)) return false;
  double room = std::max({p.get_dbl(P_MIPGapAbs), tolerance * best.size, 1e-9 * std::fabs(best.level)});
  return d.sense * (bound - best.level) > room;
}

// A start whose objective lies within this factor of the bound's size of
// the bound proved is near the optimum.
constexpr double kNearStart = 1e3;

// `counted_before`: solutions the loop counted that SCIP does not count itself.
Attempt attempt(solve::Session& host, const ModelData& d, const reformulate::Reformulation& r, const ScipCall& call,
                double objective_size, bool finest, double seconds_left, UserCallbacks& callbacks,
                double counted_before) {
  const ParamValues& whole = host.model.env().params;
  // SolutionLimit counts the loop's solutions too.
  ParamValues own = whole;
  if (counted_before > 0 && whole.get_int(P_SolutionLimit) < 2000000000)
    own.set_int(P_SolutionLimit, std::max(1, whole.get_int(P_SolutionLimit) - static_cast<int>(counted_before)));
  bool multi = d.objectives.size() > 1;
  bool integer = has_integers(d, r);
  std::vector<solve::Level> levels =
      multi ? solve::objective_levels(d) : std::vector<solve::Level>{solve::Level{0, {0}}};
  SemiEnds ends(d, r);  // outlives the session, whose plugin it is
  ScipSession s(host);
  // A search whose bound has stopped moving goes to the loop where SCIP
  // solves first, and ends with its best point where it took over from it.
  s.watch_stall(call.loop_can_solve || call.takes_over);
  s.add_plugin([&](ScipSession& session) { callbacks.include(session); });
  s.add_plugin([&](ScipSession& session) { ends.include(session); });
  s.include_plugins();
  // Large models' NLPs have MUMPS order away from libscip's METIS, which
  // corrupted the heap in the NLP heuristic on 2,000 rotated cones (6,000
  // columns; 700 cones, or models of hundreds of columns, never). Smaller
  // ones keep Ipopt's defaults, with which SCIP's search of them was tried.
  std::optional<IpoptOptions> ipopt;
  if (d.vars.size() >= kIpoptOrderedColumns) ipopt.emplace(s, true, false);
  HeldModel held(s);
  ScipModel& m = held.model;
  std::vector<double> cost = d.vars.obj;
  double offset = d.obj_constant;
  if (multi) solve::blended_objective(d, levels[0], cost, offset);
  m.units = choose_units(d, r, cost, offset, quadratic_weight(d, levels[0], multi), objective_size);
  hand_over(s, d, r, m);
  callbacks.attach(m);
  ends.attach(m);
  double start_time = host.seconds();
  auto time_left = [&] { return seconds_left - (host.seconds() - start_time); };
  solve::PoolExclusions comparison = pool_comparison(d);
  UserCallbacks::Run view;  // what the runs of the current level optimise
  // The objective's terms of the current level as SCIP has them (their
  // centred squares), which size its points.
  struct {
    Centring centring;
    std::vector<double> cost;
    double constant = 0.0, q_weight = 0.0;
  } handed;
  auto size_of = [&](const double* x) {
    return handed_size(d, handed.centring, handed.q_weight, handed.cost, handed.constant, x);
  };
  bool first_level = true, new_level = false;
  RunScip run = [&](const ParamValues& p, double left, const std::function<void()>& prepare) {
    ScipLimits limits = set_parameters(s, p, m, d.sense, left, first_level, host.nodes, host.iterations, finest);
    s.set_iteration_limit(limits.iteration_limit);
    prepare();
    callbacks.begin_run(view, new_level, p.get_int(P_SolutionLimit));
    new_level = false;
    ScipRun out;
    if (callbacks.objectives_stopped()) {  // asked before the run began
      out.status = PMR_INTERRUPTED;
      return out;
    }
    s.check(s.api.SCIPsolve(s.get()), "SCIPsolve");
    count_run(s, host);
    if (s.stalled() && call.loop_can_solve) throw ScipFailure(PMR_ERROR_INTERNAL, "SCIP's bound stopped moving");
    if (s.gave_up() && call.loop_can_solve) throw ScipFailure(PMR_ERROR_INTERNAL, "SCIP's bound stayed infinite");
    out.tolerance = limits.feasibility_tol;
    out.points = read_points(s, m, d, whole, view.value, size_of, time_left());
    // A point that breaks a lazy constraint is no solution.
    out.points.erase(std::remove_if(out.points.begin(), out.points.end(),
                                    [&](const ScipPoint& q) { return !callbacks.keeps_lazy_rows(q.x.data()); }),
                     out.points.end());
    one_per_assignment(out.points, comparison, whole.get_dbl(P_FeasibilityTol));
    out.status = read_status(s, limits, !out.points.empty());
    if (s.api.SCIPgetStage(s.get()) >= kStageTransformed)
      out.solutions = static_cast<double>(s.api.SCIPgetNSolsFound(s.get()));
    // As on HiGHS's side: the run that reaches SolutionLimit ends there,
    // with the solutions that count, also where it proved its answer.
    int solution_limit = p.get_int(P_SolutionLimit);
    if (out.status == PMR_OPTIMAL && out.solutions >= solution_limit) out.status = PMR_SOLUTION_LIMIT;
    if (out.status == PMR_SOLUTION_LIMIT && out.points.size() > static_cast<size_t>(solution_limit))
      out.points.resize(static_cast<size_t>(std::max(1, solution_limit)));
    out.bound = read_bound(s, m);
    return out;
  };
  std::vector<double> earlier;  // the solution of the level before (the model's columns)
  ScipPoint earlier_point;      // the same, all SCIP's columns
  ScipRun last;
  last.status = PMR_NUMERIC;
  for (size_t l = 0; l < levels.size(); ++l) {
    const solve::Level& level = levels[l];
    bool is_last = l + 1 == levels.size();
    if (multi) solve::blended_objective(d, level, cost, offset);
    double q_weight = quadratic_weight(d, level, multi);
    set_objective(s, d, r, cost, offset, q_weight, m);
    ends.set_objective(cost, offset, q_weight);
    if (multi)
      host.message(cat("Multi-objective level ", l + 1, " of ", levels.size(), ": priority ", level.priority, "\n"));
    view.objectives = level.objectives;
    const solve::Level* optimised = &level;
    view.value = [&d, optimised, multi](const double* x) {
      return multi ? solve::level_value(d, *optimised, x) : solve::objective_value(d, x, 0);
    };
    handed.q_weight = q_weight;
    handed.cost = cost;
    handed.constant = offset;
    handed.centring = centre_squares(d, cost, q_weight);
    leave_to_squares(handed.centring, handed.cost, handed.constant);
    view.q_weight = q_weight;
    view.several_objectives = multi;
    first_level = l == 0;
    new_level = l > 0;  // a level's solutions are its own; another attempt goes on counting
    last = run(own, time_left(), [&] {
      if (l == 0) give_starts(s, m, d, whole, first_starts(host, d, call), q_weight);
      else give_starts(s, m, d, whole, {earlier}, q_weight);
    });
    // A later level stopped before it had a solution leaves the earlier one the answer.
    if (l > 0 && last.points.empty() && (callbacks.objectives_stopped() || host.stop_everything())) {
      last.points.push_back(earlier_point);
      last.points.back().level = view.value(earlier_point.x.data());
    }
    // A level that the callback asked to end has done its part.
    bool finished = last.status == PMR_OPTIMAL || callbacks.objectives_stopped();
    if (is_last || !finished || host.stop_everything() || last.points.empty()) break;
    // The next levels keep this one within its tolerance of the value reached.
    earlier_point = last.points[0];
    earlier.assign(last.points[0].x.begin(), last.points[0].x.begin() + m.model_columns);
    double allowed = last.points[0].level + d.sense * solve::level_tolerance(d, level, earlier.data());
    // Nor may the levels after the first give up what Cutoff asks of it.
    double cutoff = whole.get_dbl(P_Cutoff);
    if (l == 0 && solve::RunLimits::active(cutoff))
      allowed = d.sense > 0 ? std::min(allowed, cutoff) : std::max(allowed, cutoff);
    callback::UserRow row = solve::objective_limit_row(cost, offset, allowed, d.sense);
    s.check(s.api.SCIPfreeTransform(s.get()), "SCIPfreeTransform");
    add_row(s, m, row.index, row.value, row.lower, row.upper, "level");
    callback::CallbackContext between;
    between.where = PMR_CB_MULTIOBJ;
    between.vector = earlier.data();
    int done = 0;
    for (size_t k = 0; k <= l; ++k) done += static_cast<int>(levels[k].objectives.size());
    between.set(PMR_CB_MULTIOBJ_OBJCNT, done);
    between.set(PMR_CB_MULTIOBJ_SOLCNT, static_cast<double>(last.points.size()));
    host.call_user(between);
  }
  double bound = multi ? last.bound : solve::tighter_bound(last.bound, call.proved_bound, d.sense);
  if (!multi) {
    // A solution known before (the loop's best, a start) that SCIP's
    // answer falls short of is still the answer: the best point is never
    // lost. A bound beyond it proves nothing (SCIP's search pruned what it
    // should not, in numerical trouble): the bound proved before stands.
    keep_known_best(host, d, whole, first_starts(host, d, call), m.vars.size(), view.value, size_of, last.points);
    if (!last.points.empty() && bound_passes(d, whole, last.points[0], bound, last.tolerance)) {
      host.message(cat("SCIP's bound ", number(bound), " passes a solution of objective ",
                       number(last.points[0].level), ": it is not proved\n"));
      bound = bound_passes(d, whole, last.points[0], call.proved_bound, last.tolerance) ? NAN : call.proved_bound;
      if (last.status == PMR_OPTIMAL) last.status = PMR_SUBOPTIMAL;
    }
  }
  Attempt out;
  out.objective_size = m.units.objective_size;
  if (!last.points.empty()) {
    out.best.assign(last.points[0].x.begin(), last.points[0].x.begin() + m.model_columns);
    out.best_size = last.points[0].size;
  }
  std::vector<ScipPoint> points = last.points;
  out.bound = bound;
  out.results = make_results(host, d, whole, std::move(last.points), last.status, bound, integer,
                             m.model_columns, multi ? nullptr : &out.unsettled);
  // PoolSearchMode 1 and 2 search on from an optimal solve of one objective.
  Solution& sol = *out.results;
  int mode = whole.get_int(P_PoolSearchMode);
  if (integer && !multi && mode != 0 && sol.status == PMR_OPTIMAL && !sol.pool_x.empty() &&
      !(mode == 1 && sol.pool_x.size() >= static_cast<size_t>(whole.get_int(P_PoolSolutions)))) {
    first_level = false;  // the limits on the objective concern the solve's answer
    double step_limit = call.loop_can_solve ? pool_step_limit(host.seconds() - start_time) : INFINITY;
    s.watch_stall(false);  // a step has its own limit
    search_pool(s, m, callbacks, host, d, sol, points, last.solutions + counted_before, time_left, step_limit, run);
  }
  return out;
}

}  // namespace

std::unique_ptr<Solution> solve_with_scip(solve::Session& host, const ModelData& d, const ScipCall& call) {
  // The time left counts from here: the log line below runs the callback.
  double began = host.seconds();
  const ParamValues& whole = host.model.env().params;
  reformulate::Reformulation r;
  if (reformulate::needs_reformulation(d)) r = reformulate::reformulate(d, whole, true);
  bool integer = has_integers(d, r);
  check_pool_search(d, whole, d.objectives.size() > 1, integer);
  host.message(cat("Solving with SCIP", call.reason.empty() ? "" : cat(": ", call.reason), "\n"));
  // The callback's view of the solve (solutions shown and counted) spans its
  // attempts, and the loop's runs before them.
  UserCallbacks callbacks(host, d);
  double counted_before = 0.0;
  if (call.takes_over && d.objectives.size() == 1) {
    std::vector<std::vector<double>> counted = host.counted_points();
    // The loop's best comes as a start, which SCIP counts again.
    counted_before = std::max(0.0, static_cast<double>(counted.size()) - (call.starts.empty() ? 0.0 : 1.0));
    callbacks.go_on_from(std::move(counted), host.best_counted());
  }
  auto left = [&] { return call.seconds_left - (host.seconds() - began); };
  // A start near the optimum tells the size of the objective there; one
  // whose objective is far beyond the bound proved (a point of the loop's
  // far out along a direction its runs had not bounded yet) tells nothing:
  // the objective in a unit of its size would leave the squares' weights
  // below SCIP's tolerances.
  double size = NAN;
  bool single = d.objectives.size() == 1;
  if (single && !call.starts.empty() && call.starts.back().size() >= static_cast<size_t>(d.vars.size())) {
    const std::vector<double>& start = call.starts.back();
    std::vector<double> cost = d.vars.obj;
    double constant = d.obj_constant;
    Centring centring = centre_squares(d, d.vars.obj, 1.0);
    leave_to_squares(centring, cost, constant);
    double value = solve::objective_value(d, start.data(), 0);
    if (std::isfinite(call.proved_bound) && std::fabs(value - call.proved_bound) <= kNearStart * std::max(1.0, std::fabs(call.proved_bound)))
      size = handed_size(d, centring, 1.0, cost, constant, start.data());
  }
  Attempt a = attempt(host, d, r, call, size, false, left(), callbacks, counted_before);
  // An objective known only to SCIP's tolerance in a unit far above its
  // terms at the optimum is solved again in the unit of those terms.
  if (a.unsettled && !a.best.empty() && left() > 0.0 && a.objective_size > 2.0 * a.best_size) {
    host.message(cat("The objective was handed over in a unit for a size of ", number(a.objective_size),
                     ": solving again in a unit of its terms at the solution found (", number(a.best_size), ")\n"));
    ScipCall again = call;
    again.starts.push_back(a.best);
    again.proved_bound = a.bound;
    a = attempt(host, d, r, again, a.best_size, false, left(), callbacks, counted_before);
  }
  // An optimum whose best point, valued on the model, is still beyond the gap
  // of SCIP's bound (SCIP's point leaned on its tolerances in its units, and
  // was mended) is proved again at SCIP's finest feasibility tolerance, from
  // that point; where that run neither ends OPTIMAL nor finds a better
  // point (or SCIP fails at that tolerance), the answer stays.
  if (a.unsettled && !a.best.empty() && left() > 0.0) {
    host.message(cat("The solution found is not within the gap of SCIP's bound: proving it again at a feasibility "
                     "tolerance of 1e-9\n"));
    ScipCall again = call;
    again.starts.push_back(a.best);
    again.proved_bound = a.bound;
    Attempt finer;
    try {
      finer = attempt(host, d, r, again, a.objective_size, true, left(), callbacks, counted_before);
    } catch (const ScipFailure& f) {
      host.message(cat(f.message(), ": the first answer stands\n"));
    }
    auto value = [](const Attempt& t) {
      auto it = t.results->model_number.find(A_ObjVal);
      return it == t.results->model_number.end() ? NAN : it->second;
    };
    if (finer.results && (finer.results->status == PMR_OPTIMAL || d.sense * (value(finer) - value(a)) < 0.0)) {
      a = std::move(finer);
    } else {
      // The first answer stands, with the tighter of the two bounds.
      auto x = a.results->model_number.find(A_ObjVal);
      bool tighter = finer.results && single && std::isfinite(finer.bound) &&
                     solve::tighter_bound(a.bound, finer.bound, d.sense) != a.bound;
      if (tighter && x != a.results->model_number.end()) record_bound(*a.results, d, finer.bound, &x->second, integer);
      a.results->model_number[A_Runtime] = host.seconds();
      a.results->model_number[A_IterCount] = host.iterations;
      a.results->model_number[A_NodeCount] = host.nodes;
    }
  }
  if (call.loop_can_solve && single && integer && unresolved(whole, a, left())) {
    log_summary(host, *a.results);
    throw ScipFailure(PMR_ERROR_INTERNAL, "SCIP's tolerance leaves the objective unresolved at its answer");
  }
  std::unique_ptr<Solution> sol = std::move(a.results);
  log_summary(host, *sol);
  if (integer) {
    auto x = sol->element_number.find(A_X);
    if (x != sol->element_number.end()) host.model.warm_start().solution = x->second;
  }
  return sol;
}

}  // namespace pelmora::scip
