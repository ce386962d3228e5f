// The solve: checks, one compile into a fresh HiGHS instance, starts and warm
// basis, the objective (or hierarchy of objectives) solved, results stored and
// the warm start kept for the next solve.
#include "solve/optimize.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "attrs/attr_table.h"
#include "convex/centring.h"
#include "convex/forms.h"
#include "convex/lifting.h"
#include "scip/routing.h"
#include "scip/session.h"
#include "scip/solve.h"
#include "solve/check_stop.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/hierarchy.h"
#include "solve/highs_c.h"
#include "solve/interior_point_results.h"
#include "solve/highs_edits.h"
#include "solve/highs_units.h"
#include "solve/lp_information.h"
#include "solve/outer_loop.h"
#include "solve/pool.h"
#include "solve/results.h"
#include "solve/row_scale.h"
#include "solve/scenarios.h"
#include "solve/solve_scope.h"
#include "solve/status.h"
#include "solve/warm_start.h"

namespace pelmora::solve {
namespace {

bool has_integer_columns(const Columns& v) {
  return std::any_of(v.type.begin(), v.type.end(), [](char t) { return t != 'C'; });
}

// Whether the interior-point solve takes the continuous rest of `d` whole
// (scip/interior_point.h): one objective, no SOS, no general constraints
// but norms, nothing the reformulation adds.
bool exact_steps_possible(const ModelData& d, bool multi, const reformulate::Reformulation& extra) {
  if (multi || d.sos.size() > 0 || d.pwl.count > 0 || extra.columns.size() > 0 || extra.adds_integers()) return false;
  const GeneralConstraints& g = d.gen;
  for (int k = 0; k < g.size(); ++k)
    if (g.type[k] != PMR_GENCONSTR_NORM || g.dval[k] != 2.0) return false;
  return true;
}

}  // namespace

PreparedSolve::PreparedSolve(Model& m, const ModelData& d, CheckStop* stop) : model_(m), data_(d) {
  multi_ = d.objectives.size() > 1;
  hierarchy_.levels = objective_levels(d);
  double q_weight = 1.0;
  if (multi_ && !d.qobj_val.empty()) {
    // An earlier level would have to bound the quadratic objective by a quadratic row.
    const std::vector<int>& last = hierarchy_.levels.back().objectives;
    if (std::find(last.begin(), last.end(), 0) == last.end())
      fail(PMR_ERROR_NOT_SUPPORTED,
           "Optimizing multi-objective models whose quadratic objective is not of the lowest priority is not "
           "supported");
    q_weight = d.objectives[0].weight;
  }
  // SOS, general constraints and piecewise-linear objectives become rows
  // and binaries of the compiled model; the user's model stays as it is.
  const ParamValues& p = m.env().params;
  if (reformulate::needs_reformulation(d)) extra_ = reformulate::reformulate(d, p);
  // Quadratic constraints, cones and quadratic objectives HiGHS cannot take
  // are solved by cutting planes; the objective then lives in an epigraph.
  bool approximate = convex::needs_approximation(d, has_integer_columns(d.vars) || extra_.adds_integers());
  if (approximate && multi_ && !d.qobj_val.empty())
    fail(PMR_ERROR_NOT_SUPPORTED,
         "Optimizing multi-objective models with a quadratic objective and quadratic constraints, norm 2 "
         "constraints or integer variables is not supported");
  approximate_ = approximate;
  q_weight_ = q_weight;
  if (approximate || (!multi_ && !d.qobj_val.empty())) {
    scip_route_ = scip::choose_way(d, p, has_integer_columns(d.vars) || extra_.adds_integers(), stop);
    if (scip_route_.scip_first) return;
  }
  if (approximate &&
      scip::interior_point_first(d, p, has_integer_columns(d.vars) || extra_.adds_integers(), multi_)) {
    interior_parts_ = convex::find_convex_parts(d, p.get_dbl(P_PSDTol), true, q_weight_, stop);
    interior_point_first_ = true;
    return;
  }
  prepare_loop(stop);
}

void PreparedSolve::prepare_loop(CheckStop* stop) {
  const ModelData& d = data_;
  const ParamValues& p = model_.env().params;
  convex::ConvexParts parts;
  if (approximate_) parts = convex::find_convex_parts(d, p.get_dbl(P_PSDTol), true, q_weight_, stop);
  compiled_ = compile(d, false, p.get_dbl(P_PSDTol), parts.takes_objective() ? 0.0 : q_weight_, &extra_,
                      p.get_int(P_Threads), stop);
  check_pool_search(d, compiled_, p, multi_);
  if (approximate_) {
    CompiledModel& c = compiled_;
    // A model with integers that the interior-point solve takes whole gets
    // exact steps for its answers' integer values, from its parts as found.
    std::optional<convex::ConvexParts> found;
    if (c.is_mip() && exact_steps_possible(d, multi_, extra_)) found = parts;
    convex::centre_objective(parts, c);
    convex::Lifting lifting = convex::lift(c, parts, c.sense, p.get_dbl(P_FeasibilityTol));
    auto approximation = std::make_unique<convex::Approximation>(
        d, std::move(parts), std::move(lifting), c.num_col, p.get_dbl(P_FeasibilityTol), p.get_dbl(P_BarQCPConvTol));
    outer_ = std::make_unique<OuterLoop>(d, c.cost, std::move(approximation), p);
    if (found) outer_->take_exact_steps(std::move(*found));
    if (!multi_) outer_->scale_linear_objective(c.cost, c.offset);
  }
}

PreparedSolve::~PreparedSolve() = default;

double PreparedSolve::seconds_left(const SolveStart& start, const SolveRun& run, double began) const {
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start.clock_start).count();
  double limit = model_.env().params.get_dbl(P_TimeLimit);
  double left = limit >= 1e100 ? INFINITY : limit - now;
  return std::min(left, run.seconds_left - (now - began));
}

std::unique_ptr<Solution> PreparedSolve::hand_over(Session& s, double seconds_left, const LevelOutcome& last,
                                                   Solution& results, const std::string& why) {
  if (seconds_left <= 0.0) {
    // The time ran out as the loop stopped short: the solve ends at the
    // limit, with the loop's best point and bound.
    results.status = PMR_TIME_LIMIT;
    return nullptr;
  }
  scip::ScipCall call{seconds_left, {}, why, true};
  auto x = results.element_number.find(A_X);
  if (x != results.element_number.end()) call.starts.push_back(x->second);
  if (!multi_) call.proved_bound = last.approximation.bound;
  try {
    return scip::solve_with_scip(s, data_, call);
  } catch (const scip::ScipFailure& f) {
    // The loop's best point answers, where it has one.
    if (x == results.element_number.end()) throw;
    s.message(cat(f.message(), ": the cutting-plane loop's answer stands\n"));
    return nullptr;
  }
}

std::unique_ptr<Solution> PreparedSolve::solve_interior_point_first(Session& s, const SolveStart& start,
                                                                   const SolveRun& run, double began,
                                                                   std::vector<double>& found) {
  const ParamValues& p = model_.env().params;
  scip::InteriorPointCall call;
  call.parts = &interior_parts_;
  call.seconds_left = seconds_left(start, run, began);
  call.feasibility_tol = p.get_dbl(P_FeasibilityTol);
  call.objective_tol = p.get_dbl(P_BarQCPConvTol);
  call.psd_tol = p.get_dbl(P_PSDTol);
  scip::InteriorPointAnswer a = scip::solve_interior_point(s, data_, call);
  s.barrier_iterations += a.iterations;
  // terminate or Ctrl-C that came as the solve logged its end stops it too.
  if (s.stop_everything_now()) return interior_point_results(s, a, PMR_INTERRUPTED);
  if (int status = final_status(a)) return interior_point_results(s, a, status);
  // The loop solves the model in the time left; its checks heed the stops
  // as those before the solve do.
  s.message("Solving with the cutting-plane loop: the interior-point solve proved no optimum\n");
  if (a.has_point()) found = a.x;
  CheckStop stop(model_, start.clock_start, p.get_dbl(P_TimeLimit), s.signal);
  try {
    prepare_loop(&stop);
  } catch (const CheckStopped& stopped) {
    return stopped_in_check(stopped.status, start);
  }
  return nullptr;
}

void PreparedSolve::keep_better_point(Session& s, std::unique_ptr<Solution>& results,
                                      const std::vector<double>& found) {
  if (found.empty()) return;
  // The loop's proof that nothing is better (or there is no optimum) stands.
  int status = results->status;
  if (status == PMR_INFEASIBLE || status == PMR_UNBOUNDED || status == PMR_INF_OR_UNBD) return;
  const ModelData& d = data_;
  double value = objective_value(d, found.data(), 0);
  auto x = results->element_number.find(A_X);
  if (x != results->element_number.end()) {
    double kept = results->model_number[A_ObjVal];
    double room = std::max(model_.env().params.get_dbl(P_FeasibilityTol) * std::max(1.0, std::fabs(kept)),
                           objective_terms(d, x->second.data()) * 1e-11);
    if (d.sense * (value - kept) >= -room) return;
  }
  // The loop's answer is worse than the point found first, or has none.
  scip::InteriorPointAnswer a;
  a.x = found;
  a.objective = value;
  if (!status_keeps_solution(status) || status == PMR_OPTIMAL) status = PMR_SUBOPTIMAL;
  s.message(cat("The interior-point solve's point is better than the cutting-plane loop's answer: it stands\n"));
  results = interior_point_results(s, a, status);
}

std::unique_ptr<Solution> PreparedSolve::solve(const SolveStart& start, const SolveRun& run) {
  Session s(model_, start.clock_start, start.signal, &data_);
  double began = s.seconds();
  s.open_scenarios = run.open_scenarios;
  if (!run.heading.empty()) s.message(run.heading);
  if (scip_route_.scip_first) {
    try {
      scip::ScipCall call{seconds_left(start, run, began), {}, scip_route_.reason};
      call.loop_can_solve = scip_route_.loop_can_solve;
      return scip::solve_with_scip(s, data_, call);
    } catch (const scip::ScipFailure& f) {
      // The loop solves the model in the time left, where it can take it.
      if (!scip_route_.loop_can_solve) throw;
      // Its checks heed the stops as those before the solve do.
      CheckStop stop(model_, start.clock_start, model_.env().params.get_dbl(P_TimeLimit), s.signal);
      try {
        prepare_loop(&stop);
      } catch (const CheckStopped& stopped) {
        return stopped_in_check(stopped.status, start);
      } catch (const Failure&) {
        throw f;
      }
      s.message(cat(f.message(), ": solving with the cutting-plane loop\n"));
    }
  }
  std::vector<double> found;  // the interior-point solve's point, where it proved no optimum
  if (interior_point_first_)
    if (auto answered = solve_interior_point_first(s, start, run, began, found)) return answered;
  s.outer = outer_.get();
  s.solution_files = start.solution_files;
  CompiledModel& c = compiled_;
  HessianLower hessian;
  if (multi_) std::swap(hessian, c.hessian);  // the quadratic part belongs to the last level only
  double refused = 0.0;
  s.highs.check(Highs_getDoubleOptionValue(s.highs.get(), "large_matrix_value", &refused), "large_matrix_value");
  scale_integer_rows(c, refused);
  // A MIP whose values reach 1e8 goes to HiGHS in units near them
  // (solve/highs_units.h); the cutting-plane loop keeps the model's own.
  if (!outer_) s.highs.units = choose_units(c, data_);
  if (s.highs.units.active()) s.message(s.highs.units.described());
  // A continuous QP's Hessian goes to HiGHS scaled as its level begins (solve/scaled_qp.h).
  bool with_hessian = c.is_mip() || outer_;
  double entries = static_cast<double>(c.num_col) + c.num_row + c.num_nz + (with_hessian ? c.hessian.nonzeros() : 0);
  s.timed_pass(entries, [&] { pass_model(c, s.highs, with_hessian); });
  s.compiled_columns = c.num_col;
  s.search_takes_solutions = !c.has_semi_columns();
  give_basis(s, c);
  // Every run of the level gets what is left of TimeLimit at its start
  // (the pass above, seconds on a large model, spent): HiGHS's clock counts
  // one run alone, and the solve spends time between its runs (QP solvers
  // apart from HiGHS, checks).
  double loop_seconds = seconds_left(start, run, began);
  LevelOutcome last = multi_ ? solve_hierarchy(s, c, hierarchy_, std::move(hessian))
                             : solve_level(s, c, model_.env().params, {0}, loop_seconds, true, true);
  heed_stop_request(s, last);
  std::unique_ptr<Solution> results = collect_results(s, c, last, multi_);
  // Where the loop (or a step of its pool search) proved no answer, SCIP
  // solves the model from its best point in the time left.
  std::string why;
  if (scip::loop_left_open(last, results->status, why)) {
    keep_better_point(s, results, found);
    if (auto handed = hand_over(s, seconds_left(start, run, began), last, *results, why)) {
      keep_better_point(s, handed, found);
      return handed;
    }
  } else {
    why = settle_pool(s, c, last, *results, multi_ ? &hierarchy_ : nullptr);
    if (!why.empty())
      if (auto handed = hand_over(s, seconds_left(start, run, began), last, *results, why)) return handed;
  }
  keep_better_point(s, results, found);
  keep_warm_start(s, c, *results, multi_);
  add_lp_information(*results, s, c, multi_);
  return results;
}

std::unique_ptr<Solution> stopped_in_check(int status, const SolveStart& start) {
  auto results = std::make_unique<Solution>();
  results->status = status;
  results->model_number[A_Runtime] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start.clock_start).count();
  results->model_number[A_IterCount] = 0.0;
  results->model_number[A_NodeCount] = 0.0;
  results->model_integer[A_BarIterCount] = 0;
  return results;
}

void optimize(Model& m, SolutionFiles* solution_files) {
  SolveStart start{std::chrono::steady_clock::now(), m.solve_hooks.take_signal_arm(), solution_files};
  m.update();  // also refuses a model whose own solve is running
  if (!m.data().scenarios.empty()) return optimize_scenarios(m, start);
  // Ctrl-C is caught from here on, for the checks before the solve too.
  SignalWatch watch(start.signal);
  CheckStop stop(m, start.clock_start, m.env().params.get_dbl(P_TimeLimit), watch);
  std::optional<PreparedSolve> prepared;
  try {
    prepared.emplace(m, m.data(), &stop);
  } catch (const CheckStopped& stopped) {
    SolveScope scope(m);
    scope.commit(stopped_in_check(stopped.status, start));
    return;
  }
  SolveScope scope(m);
  std::unique_ptr<Solution> results = prepared->solve(start);
  settle_stop_request(m, start.signal, *results);
  scope.commit(std::move(results));
}

}  // namespace pelmora::solve
