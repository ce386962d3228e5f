// The solve: checks, one compile into a fresh HiGHS instance, starts and warm
// basis, the objective (or hierarchy of objectives) solved, results stored and
// the warm start kept for the next solve.
#include "solve/optimize.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "attrs/attr_table.h"
#include "convex/forms.h"
#include "convex/lifting.h"
#include "solve/compiled_model.h"
#include "solve/hierarchy.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/lp_information.h"
#include "solve/outer_loop.h"
#include "solve/pool.h"
#include "solve/results.h"
#include "solve/solve_scope.h"
#include "solve/warm_start.h"

namespace pelmora::solve {
namespace {

bool has_integer_columns(const Columns& v) {
  return std::any_of(v.type.begin(), v.type.end(), [](char t) { return t != 'C'; });
}

}  // namespace

void optimize(Model& m, SolutionFiles* solution_files) {
  auto clock_start = std::chrono::steady_clock::now();
  bool signal_armed = m.solve_hooks.signal_armed.exchange(false);
  m.update();  // also refuses a model whose own solve is running
  const ModelData& d = m.data();
  check_solvable(d, "Optimizing");
  bool multi = d.objectives.size() > 1;
  std::vector<Level> levels = objective_levels(d);
  double q_weight = 1.0;
  if (multi && !d.qobj_val.empty()) {
    // An earlier level would have to bound the quadratic objective by a quadratic row.
    const std::vector<int>& last = levels.back().objectives;
    if (std::find(last.begin(), last.end(), 0) == last.end())
      fail(PMR_ERROR_NOT_SUPPORTED,
           "Optimizing multi-objective models whose quadratic objective is not of the lowest priority is not "
           "supported");
    q_weight = d.objectives[0].weight;
  }
  // SOS, general constraints and piecewise-linear objectives become rows
  // and binaries of the compiled model; the user's model stays as it is.
  reformulate::Reformulation extra;
  const ParamValues& p = m.env().params;
  if (reformulate::needs_reformulation(d)) extra = reformulate::reformulate(d, p);
  // Quadratic constraints, cones and quadratic objectives HiGHS cannot take
  // are solved by cutting planes; the objective then lives in an epigraph.
  bool approximate = convex::needs_approximation(d, has_integer_columns(d.vars) || extra.adds_integers());
  if (approximate && multi && !d.qobj_val.empty())
    fail(PMR_ERROR_NOT_SUPPORTED,
         "Optimizing multi-objective models with a quadratic objective and quadratic constraints, norm 2 "
         "constraints or integer variables is not supported");
  convex::ConvexParts parts;
  if (approximate) parts = convex::find_convex_parts(d, p.get_dbl(P_PSDTol), true, q_weight);
  CompiledModel c = compile(d, false, p.get_dbl(P_PSDTol), parts.takes_objective() ? 0.0 : q_weight, &extra);
  check_pool_search(d, c, p, multi);
  std::unique_ptr<OuterLoop> outer;
  if (approximate) {
    convex::Lifting lifting = convex::lift(c, parts, c.sense, p.get_dbl(P_FeasibilityTol));
    auto approximation = std::make_unique<convex::Approximation>(
        d, std::move(parts), std::move(lifting), c.num_col, p.get_dbl(P_FeasibilityTol), p.get_dbl(P_BarQCPConvTol));
    outer = std::make_unique<OuterLoop>(d, std::move(approximation), p);
  }

  SolveScope scope(m);
  Session s(m, clock_start, signal_armed);
  s.outer = outer.get();
  s.solution_files = solution_files;
  HessianLower hessian;
  if (multi) std::swap(hessian, c.hessian);  // the quadratic part belongs to the last level only
  pass_model(c, s.highs);
  s.compiled_columns = c.num_col;
  give_basis(s, c);
  LevelOutcome last = multi ? solve_hierarchy(s, c, levels, std::move(hessian))
                            : solve_level(s, c, p, {0}, INFINITY, true, true);
  std::unique_ptr<Solution> results = collect_results(s, c, last, multi);
  settle_pool(s, c, last, *results, multi);
  keep_warm_start(s, c, *results, multi);
  add_lp_information(*results, s, c, multi);
  scope.commit(std::move(results));
}

}  // namespace pelmora::solve
