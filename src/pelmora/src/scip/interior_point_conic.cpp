#include "scip/interior_point_conic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "conic/infeasibility_proof.h"
#include "conic/model_form.h"
#include "core/errors.h"
#include "scip/interior_point_checks.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

// The method's tolerances, relative to the size of the program's data:
// well within what the model holds its answer to, so that the point read
// back keeps it; the gap also within a share of BarQCPConvTol.
constexpr double kConicTol = 1e-9;
constexpr double kObjectiveShare = 1e-3;
// Where the method stops on its iteration limit, Ipopt takes over: an
// interior-point method that needs more has met trouble it will not end.
constexpr int kConicIterations = 100;
// Where the method goes no further, its best iterate answers within these:
// the residuals a hundred times the tolerance, the gap within BarQCPConvTol
// itself (as the loop's convergence is judged).
constexpr double kReducedFeasibility = 1e-7;

const char* ended_text(conic::ConicStatus status) {
  switch (status) {
    case conic::ConicStatus::IterationLimit: return "its iteration limit";
    default: return "numerical trouble";
  }
}

}  // namespace

std::optional<InteriorPointAnswer> solve_conic_first(solve::Session& host, const ModelData& d,
                                                    const convex::ConvexParts& parts, const Units& u,
                                                    const InteriorPointCall& call) {
  conic::ModelForm form;
  if (!conic::state_model_form(d, parts, call.fixed, u.column, u.objective, form)) return std::nullopt;
  const conic::ConicProblem& p = form.problem;
  if (host.logs())
    host.message(cat("Interior-point solve (conic): ", p.n(), " columns, ", p.m(), " rows, ", p.soc.size(),
                     " cones\n"));
  InteriorPointAnswer a;
  if (!host.begin_run_apart(solve::RunLimits(), {0})) {
    a.status = InteriorPointStatus::Interrupted;
    return a;
  }
  if (!(call.seconds_left > 0.0)) {  // the method's first iterate is no answer
    a.status = InteriorPointStatus::Limit;
    a.why = "the time limit was reached";
    return a;
  }
  conic::ConicSettings settings;
  settings.feasibility_tol = kConicTol;
  settings.gap_rel_tol = std::min(kConicTol, kObjectiveShare * call.objective_tol);
  // The absolute gap in the model's units, not the program's: an objective
  // unit below 1 (columns whose units outgrow their values) leaves the
  // program's optimum far below 1, where a gap of 1e-9 of the program is a
  // large share of it.
  settings.gap_abs_tol = settings.gap_rel_tol * std::min(1.0, form.objective_unit);
  settings.infeasibility_tol = kConicTol;
  settings.reduced_feasibility_tol = kReducedFeasibility;
  settings.reduced_gap_rel_tol = std::max(settings.gap_rel_tol, call.objective_tol);
  settings.iteration_limit = std::min(call.iteration_limit, kConicIterations);
  settings.time_limit = std::max(0.0, call.seconds_left);
  settings.threads = host.model.env().params.get_int(P_Threads);
  settings.stop = [&host] { return host.stop_between_slices(); };
  if (call.log) settings.log = [&host](const std::string& line) { host.message(cat(line, "\n")); };
  // The proof on the model's data holds or not whatever the certificate's
  // accuracy: tried before the method's tolerance, it spares the last
  // iterations of a model plainly infeasible.
  bool proved = false;
  settings.proves_infeasible = [&](const std::vector<double>& z) {
    return proved = conic::proves_infeasible(d, parts, form, call.fixed, z, call.feasibility_tol);
  };
  conic::ConicResult r = conic::solve_conic(p, settings);
  a.iterations = r.iterations;

  // A point serves an optimum, a stop or the time limit; on any other end
  // Ipopt starts afresh, and the checks and pulls would be spent for nothing.
  bool stopped = host.stop_everything() || r.status == conic::ConicStatus::Interrupted;
  bool solved = r.status == conic::ConicStatus::Solved || r.status == conic::ConicStatus::AlmostSolved;
  bool serves = stopped || solved || r.status == conic::ConicStatus::TimeLimit;
  bool point = false;
  if (serves && r.x.size() == static_cast<size_t>(p.n())) {
    std::vector<double> x = conic::model_point(form, r.x);
    onto_bounds(d, call, x);
    int refused = settle_norms(d, parts, call, x);
    bool finite = std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
    bool keeps = finite && refused < 0 && keeps_model(d, parts, call.feasibility_tol, x);
    // A rounding of the method's accuracy beyond what rows and quadratic
    // constraints of large terms hold to: the cones' sides raised, and the
    // point pulled onto the constraints, each column's move in its unit or,
    // where that leaves one beyond, all alike. The sides go up where they
    // fall short at all (the room that leaves the pulls), else only beyond
    // the cones' room: a cone at its apex (x and z near 0 in x^2 <= s z)
    // takes s = x^2 / z, far beyond the optimum's, and a row over s breaks.
    if (finite && refused < 0 && !keeps) {
      // Neither may cost more than the objective's tolerance: a side raised
      // over a weight near 0 (a cone left at its apex) would be a point
      // kept at any price.
      double before = solve::objective_value(d, x.data(), 0);
      auto kept = [&](const std::vector<double>& v) {
        double after = solve::objective_value(d, v.data(), 0);
        return keeps_model(d, parts, call.feasibility_tol, v) &&
               d.sense * (after - before) <= call.objective_tol * std::max(1.0, std::fabs(before));
      };
      const std::vector<double> alike(x.size(), 1.0);
      for (bool beyond_room : {false, true}) {
        std::vector<double> raised = x;
        keeps = raise_cone_sides(d, parts, call, beyond_room, raised) && kept(raised);
        for (const std::vector<double>* unit : {static_cast<const std::vector<double>*>(&form.unit), &alike}) {
          if (keeps) break;
          std::vector<double> pulled = raised;
          pull_onto_constraints(d, call, *unit, pulled);
          if ((keeps = kept(pulled))) raised = std::move(pulled);
        }
        if (keeps) {
          x = std::move(raised);
          break;
        }
      }
    }
    if (keeps) {
      a.x = std::move(x);
      a.objective = solve::objective_value(d, a.x.data(), 0);
      point = true;
    }
  }
  if (stopped) {
    a.status = InteriorPointStatus::Interrupted;
    return a;
  }
  switch (r.status) {
    case conic::ConicStatus::Solved:
    case conic::ConicStatus::AlmostSolved:
      if (!point) break;  // Ipopt judges a point that misses the model (a norm refused among them)
      a.status = InteriorPointStatus::Optimal;
      a.has_duals = r.z.size() == static_cast<size_t>(p.m());
      if (a.has_duals) conic::model_duals(d, parts, form, r.s, r.z, a.row_duals, a.qconstr_duals, a.reduced_costs);
      return a;
    case conic::ConicStatus::PrimalInfeasible:
      a.status = InteriorPointStatus::Infeasible;
      a.proved = proved || conic::proves_infeasible(d, parts, form, call.fixed, r.z, call.feasibility_tol);
      a.why = a.proved ? "the conic solve's certificate proves that no point keeps the model within the tolerances"
                       : "the conic solve found a certificate that no point keeps the model";
      return a;
    case conic::ConicStatus::DualInfeasible:
      a.status = InteriorPointStatus::Unbounded;
      a.why = "the conic solve found a direction along which the objective improves without end";
      return a;
    case conic::ConicStatus::TimeLimit:
      a.status = InteriorPointStatus::Limit;
      a.why = "the time limit was reached";
      return a;
    default:
      host.message(cat("The conic solve stopped on ", ended_text(r.status), " after ", r.iterations,
                       " iterations: Ipopt takes the model on\n"));
      return std::nullopt;
  }
  host.message("The conic solve's point does not keep the model within its tolerances: Ipopt takes the model on\n");
  return std::nullopt;
}

}  // namespace pelmora::scip
