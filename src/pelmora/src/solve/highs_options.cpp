#include "solve/highs_options.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "solve/compiled_model.h"
#include "solve/exact_indicators.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {
namespace {

int clamp_int(double v) { return v >= INT_MAX ? INT_MAX : static_cast<int>(v); }

double limit(double v) { return v >= 1e100 ? INFINITY : v; }

}  // namespace

void set_method(int method, HighsInstance& h) {
  switch (method) {
    case 0:  // primal simplex
      h.set_string("solver", "simplex");
      h.set_int("simplex_strategy", 4);
      break;
    case 1:  // dual simplex
      h.set_string("solver", "simplex");
      h.set_int("simplex_strategy", 1);
      break;
    case 2:
      h.set_string("solver", "ipm");
      break;
    default:  // automatic: HiGHS chooses (the concurrent methods race two of the above)
      h.set_string("solver", "choose");
  }
}

void set_mip_root_method(int method, HighsInstance& h) {
  // HiGHS picks the simplex variant of a MIP's LPs itself; the concurrent
  // methods have no counterpart there.
  h.set_string("mip_lp_solver", method == 0 || method == 1 ? "simplex" : method == 2 ? "ipm" : "choose");
}

void set_log_options(HighsInstance& highs) {
  highs.set_bool("output_flag", true);
  highs.set_bool("log_to_console", false);
  highs.set_string("log_file", "");
}

void keep_within_limits_left(ParamValues& p, const ParamValues& whole, double nodes, double iterations) {
  for (auto [param, spent] : {std::pair{P_NodeLimit, nodes}, std::pair{P_IterationLimit, iterations}}) {
    double limit = whole.get_dbl(param);
    if (limit < 1e100) p.set_dbl(param, std::min(p.get_dbl(param), std::max(0.0, limit - spent)));
  }
}

void leave_out_search_heuristics(HighsInstance& h) {
  for (const char* heuristic : {"mip_heuristic_run_feasibility_jump", "mip_heuristic_run_rins",
                                "mip_heuristic_run_rens", "mip_heuristic_run_root_reduced_cost"})
    h.set_bool(heuristic, false);
}

RunLimits set_run_options(const ParamValues& p, const CompiledModel& c, double seconds_left, HighsInstance& h) {
  h.set_double("time_limit", std::max(0.0, std::min(limit(p.get_dbl(P_TimeLimit)), limit(seconds_left))));
  h.set_double("mip_rel_gap", p.get_dbl(P_MIPGap));
  h.set_double("mip_abs_gap", p.get_dbl(P_MIPGapAbs));
  h.set_double("primal_feasibility_tolerance", p.get_dbl(P_FeasibilityTol));
  h.set_double("dual_feasibility_tolerance", p.get_dbl(P_OptimalityTol));
  // HiGHS's MIP tolerance covers rows as well as integrality: the tighter one
  // keeps both, tightened further for indicators' big-M values.
  double feasibility = p.get_dbl(P_FeasibilityTol);
  h.set_double("mip_feasibility_tolerance",
               indicator_tolerance(std::min(p.get_dbl(P_IntFeasTol), feasibility), feasibility, c.indicator_big_m));
  h.set_double("ipm_optimality_tolerance", std::max(p.get_dbl(P_BarConvTol), 1e-12));
  h.set_double("mip_heuristic_effort", p.get_dbl(P_Heuristics));
  h.set_int("threads", p.get_int(P_Threads));
  h.set_int("random_seed", p.get_int(P_Seed));
  // The spacing of the MIP log's progress lines, and so of the MIP callback.
  h.set_double("mip_min_logging_interval", p.get_int(P_DisplayInterval));
  int presolve = p.get_int(P_Presolve);
  h.set_string("presolve", presolve < 0 ? "choose" : presolve == 0 ? "off" : "on");
  set_method(c.is_mip() || c.is_qp() ? -1 : p.get_int(P_Method), h);
  if (c.is_mip()) set_mip_root_method(p.get_int(P_Method), h);
  h.set_string("run_crossover", p.get_int(P_Crossover) == 0 ? "off" : "on");
  if (p.get_int(P_ScaleFlag) == 0) h.set_int("simplex_scale_strategy", 0);
  if (p.get_int(P_Symmetry) == 0) h.set_bool("mip_detect_symmetry", false);
  h.set_int("mip_max_nodes", clamp_int(p.get_dbl(P_NodeLimit)));
  // HiGHS's search with several workers checks the node limit against its
  // own nodes and the others' last count, so the search passes it by up to a
  // dive of each worker: a single worker stops at it.
  if (c.is_mip() && p.get_dbl(P_NodeLimit) < 1e100) h.set_string("parallel", "off");
  h.set_int("simplex_iteration_limit", clamp_int(p.get_dbl(P_IterationLimit)));
  h.set_int("qp_iteration_limit", clamp_int(p.get_dbl(P_IterationLimit)));
  h.set_int("ipm_iteration_limit", p.get_int(P_BarIterLimit));
  RunLimits limits;
  limits.node_limit = p.get_dbl(P_NodeLimit);
  limits.solution_limit = p.get_int(P_SolutionLimit);
  limits.iteration_limit = p.get_dbl(P_IterationLimit);
  limits.best_bound_stop = p.get_dbl(P_BestBdStop);
  limits.best_objective_stop = p.get_dbl(P_BestObjStop);
  limits.cutoff = p.get_dbl(P_Cutoff);
  return limits;
}

}  // namespace pelmora::solve
