#include "scip/interior_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/errors.h"
#include "pelmora_c.h"
#include "scip/interior_point_checks.h"
#include "scip/interior_point_conic.h"
#include "scip/nlp_after_fork.h"
#include "scip/nlp_problem.h"
#include "scip/nlp_run.h"
#include "scip/nlp_threads.h"
#include "scip/nlp_units.h"
#include "scip/session.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

using IpmStatus = InteriorPointStatus;

// Ipopt's own tolerance in the problem's units (its objective about 1, its
// rows' largest coefficients about 1): well within what the model holds
// its answer to, so that the point read back keeps it.
constexpr double kSolverTol = 1e-9;
constexpr double kObjectiveShare = 1e-3;

// The multipliers in the model's conventions: each the rate of the model's
// objective in the side of its row or quadratic constraint, or in the bound
// of its column (the model's sense).
void read_duals(const ModelData& d, const NlpProblem& p, const NlpRun& run, InteriorPointAnswer& a) {
  if (run.constraint_duals.empty()) return;
  a.has_duals = true;
  double rate = -d.sense / p.objective_unit;
  a.row_duals.assign(d.rows.size(), 0.0);
  for (int i = 0; i < d.rows.size(); ++i) {
    int c = p.row_at[i];
    if (c >= 0) a.row_duals[i] = rate * run.constraint_duals[c] * p.factor[c];
  }
  a.qconstr_duals.assign(d.qconstrs.size(), 0.0);
  // The parts begin with the quadratic constraints, in their order.
  for (int i = 0; i < d.qconstrs.size() && i < static_cast<int>(p.part_at.size()); ++i) {
    int c = p.part_at[i];
    if (c < 0) continue;
    // A rotated cone over z was handed divided by z: its multiplier over z.
    int divisor = p.constraints[c].terms.divisor;
    double over = divisor >= 0 ? run.primal[divisor] : 1.0;
    if (over > 0.0) a.qconstr_duals[i] = rate * run.constraint_duals[c] * p.factor[c] / over;
  }
  a.reduced_costs.assign(d.vars.size(), 0.0);
  if (run.lower_duals.empty()) return;
  for (int j = 0; j < d.vars.size(); ++j)
    a.reduced_costs[j] = d.sense * (run.lower_duals[j] - run.upper_duals[j]) / (p.objective_unit * p.unit[j]);
}

const char* termination_text(int termination) {
  switch (termination) {
    case kNlpTermIterationLimit: return "its iteration limit";
    case kNlpTermNumericError: return "numerical trouble";
    case kNlpTermEvaluationError: return "an error evaluating the model";
    case kNlpTermOutOfMemory: return "running out of memory";
    default: return "no convergence";
  }
}

// The answer of a model whose columns are all fixed (at x): the point itself.
InteriorPointAnswer fixed_point(const ModelData& d, const convex::ConvexParts& parts, const InteriorPointCall& call,
                                std::vector<double> x) {
  InteriorPointAnswer a;
  if (settle_norms(d, parts, call, x) < 0 && keeps_model(d, parts, call.feasibility_tol, x)) {
    a.status = IpmStatus::Optimal;
    a.x = std::move(x);
    a.objective = solve::objective_value(d, a.x.data(), 0);
  } else {
    a.status = IpmStatus::Infeasible;
    a.why = "the fixed values break the model";
  }
  return a;
}

const char* status_text(IpmStatus status) {
  switch (status) {
    case IpmStatus::Optimal: return "optimal";
    case IpmStatus::Feasible: return "a feasible point, not proved optimal";
    case IpmStatus::Infeasible: return "no feasible point found";
    case IpmStatus::Unbounded: return "unbounded iterates";
    case IpmStatus::Limit: return "time limit";
    case IpmStatus::Interrupted: return "interrupted";
    case IpmStatus::NotRun: return "not run";
    default: return "failed";
  }
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

InteriorPointAnswer solve_once(solve::Session& host, const ModelData& d, const InteriorPointCall& given) {
  InteriorPointAnswer a;
  convex::ConvexParts own;
  const convex::ConvexParts* parts = given.parts;
  if (!parts) {
    own = convex::find_convex_parts(d, given.psd_tol, true, 1.0);
    parts = &own;
  } else if (!parts->takes_objective() && !d.qobj_val.empty()) {
    own = *parts;
    own.objective_row = static_cast<int>(own.rows.size());
    own.rows.push_back(convex::objective_part(d, given.psd_tol, 1.0));
    parts = &own;
  }
  int n = d.vars.size();
  if (n == 0) {
    a.status = IpmStatus::Failed;
    a.why = "the model has no columns";
    return a;
  }
  // Every column fixed (by the call or its bounds): the point itself.
  std::vector<double> point(n);
  bool all_fixed = true;
  for (int j = 0; j < n && all_fixed; ++j) {
    all_fixed = is_fixed(given, j) || d.vars.lb[j] == d.vars.ub[j];
    point[j] = is_fixed(given, j) ? given.fixed[j] : d.vars.lb[j];
  }
  if (all_fixed) return fixed_point(d, *parts, given, std::move(point));

  double began = host.seconds();
  if (std::optional<InteriorPointAnswer> answered =
          solve_conic_first(host, d, *parts, interior_point_units(d, true), given))
    return *answered;
  Units u = interior_point_units(d);
  // Ipopt has the time left.
  InteriorPointCall call = given;
  call.seconds_left -= host.seconds() - began;
  began = host.seconds();
  if (!nlp_heuristics_safe() || !nlp_thread_numbered()) {
    a.status = IpmStatus::NotRun;
    a.why = !nlp_heuristics_safe() ? "Ipopt does not run in a process forked while another thread ran it"
                                   : "Ipopt does not run on more than 63 threads of a process";
    return a;
  }
  NlpProblem p = state_problem(d, *parts, u, call.fixed, call.feasibility_tol, true);
  host.message(cat("Interior-point solve (Ipopt, through SCIP): ", p.columns(), " columns, ", p.constraints.size(),
                   " constraints\n"));
  NlpRun run;
  int stop = 0;  // 1: terminate or Ctrl-C
  try {
    // Terminate, Ctrl-C, TimeLimit and the POLLING callback are heeded as
    // between the slices of a QP solver's run.
    if (!host.begin_run_apart(solve::RunLimits(), {0})) {
      a.status = IpmStatus::Interrupted;
      return a;
    }
    ScipSession s(host, true);
    s.poll_at_log_lines(call.log, [&host] { return host.stop_between_slices(); });
    // An interrupt is taken from the stage of a problem on.
    s.check(s.api.SCIPcreateProbBasic(s.get(), "pelmora"), "SCIPcreateProbBasic");
    NlpParam param;
    param.feasibility_tol = kNlpTolerance;
    param.optimality_tol = std::min(kSolverTol, kObjectiveShare * call.objective_tol);
    param.solver_tol = param.optimality_tol;
    param.time_limit = std::clamp(call.seconds_left, 0.0, 1e20);
    param.iteration_limit = call.iteration_limit;
    param.verbosity = 2;  // a line per iteration: each asks whether to stop
    run = run_ipopt(s, p, param);
    if (host.stop_everything()) stop = 1;
    // Rotated cones go first in their perspective form; where Ipopt does not
    // converge so (z near 0 at the optimum leaves it ill-conditioned), once
    // more as products, in the time left.
    bool converged = run.solution_status <= kNlpSolLocalOptimum && run.termination == kNlpTermOkay;
    if (!converged && !stop && run.termination != kNlpTermTimeLimit && p.perspective) {
      int first = run.iterations;
      p = state_problem(d, *parts, u, call.fixed, call.feasibility_tol, false);
      param.time_limit = std::clamp(call.seconds_left - (host.seconds() - began), 0.0, 1e20);
      run = run_ipopt(s, p, param);
      run.iterations += first;
      if (host.stop_everything()) stop = 1;
    }
  } catch (const ScipFailure& f) {
    a.status = IpmStatus::Failed;
    a.why = f.message();
    return a;
  } catch (const Failure& f) {
    if (f.code() != PMR_ERROR_NOT_SUPPORTED) throw;
    a.status = IpmStatus::NotRun;  // libscip not found: the loop solves the model
    a.why = f.message();
    return a;
  }
  if (!run.ran) {
    a.status = IpmStatus::NotRun;
    a.why = "this SCIP library holds no Ipopt";
    return a;
  }
  a.iterations = run.iterations;
  if (run.primal.size() >= static_cast<size_t>(n)) {
    std::vector<double> x(n);
    for (int j = 0; j < n; ++j) x[j] = run.primal[j] * p.unit[j];
    onto_bounds(d, call, x);
    int refused = settle_norms(d, *parts, call, x);
    bool finite = std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
    bool converged = run.solution_status <= kNlpSolLocalOptimum && run.termination == kNlpTermOkay;
    if (refused >= 0 && converged)
      fail(PMR_ERROR_Q_NOT_PSD, parts->rows[refused].label,
           " is not convex: the solution would need its result above the norm 2 of its operands");
    if (finite && refused < 0 && keeps_model(d, *parts, call.feasibility_tol, x)) {
      a.x = std::move(x);
      a.objective = solve::objective_value(d, a.x.data(), 0);
    }
  }
  bool converged = run.solution_status <= kNlpSolLocalOptimum && run.termination == kNlpTermOkay;
  if (stop) {
    a.status = IpmStatus::Interrupted;
  } else if (run.termination == kNlpTermTimeLimit) {
    a.status = IpmStatus::Limit;
    a.why = "the time limit was reached";
  } else if (converged && a.has_point()) {
    a.status = IpmStatus::Optimal;
    read_duals(d, p, run, a);
  } else if (run.solution_status == kNlpSolLocallyInfeasible || run.solution_status == kNlpSolGloballyInfeasible) {
    a.status = IpmStatus::Infeasible;
    a.why = "Ipopt found no feasible point";
  } else if (run.solution_status == kNlpSolUnbounded) {
    a.status = IpmStatus::Unbounded;
    a.why = "Ipopt's iterates ran off";
  } else {
    a.status = a.has_point() ? IpmStatus::Feasible : IpmStatus::Failed;
    a.why = converged ? "Ipopt's optimum does not keep the model within its tolerances"
                      : cat("Ipopt stopped on ", termination_text(run.termination));
  }
  return a;
}

}  // namespace

InteriorPointAnswer solve_interior_point(solve::Session& host, const ModelData& d, const InteriorPointCall& call) {
  double began = host.seconds();
  InteriorPointAnswer a = solve_once(host, d, call);
  if (!host.logs()) return a;
  std::string line = cat("Interior-point solve: ", status_text(a.status));
  if (a.has_point()) line += cat(", objective ", number(a.objective));
  if (a.status != IpmStatus::Optimal && !a.why.empty()) line += cat(" (", a.why, ")");
  host.message(cat(line, ", ", a.iterations, " iterations, ", number(host.seconds() - began), " seconds\n"));
  return a;
}

}  // namespace pelmora::scip
