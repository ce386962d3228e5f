// The solve: checks, one compile into a fresh HiGHS instance, starts and warm
// basis, the objective (or hierarchy of objectives) solved, results stored and
// the warm start kept for the next solve.
#include "solve/optimize.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "attrs/attr_table.h"
#include "solve/compiled_model.h"
#include "solve/hierarchy.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/lp_information.h"
#include "solve/results.h"
#include "solve/solve_scope.h"
#include "solve/warm_start.h"

namespace pelmora::solve {

void optimize(Model& m) {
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
  if (reformulate::needs_reformulation(d)) extra = reformulate::reformulate(d, m.env().params);
  CompiledModel c = compile(d, false, m.env().params.get_dbl(P_PSDTol), q_weight, &extra);

  SolveScope scope(m);
  Session s(m, clock_start, signal_armed);
  HessianLower hessian;
  if (multi) std::swap(hessian, c.hessian);  // the quadratic part belongs to the last level only
  pass_model(c, s.highs);
  s.compiled_columns = c.num_col;
  give_basis(s, c);
  LevelOutcome last = multi ? solve_hierarchy(s, c, levels, std::move(hessian))
                            : solve_level(s, c, m.env().params, {0}, INFINITY, true, true);
  std::unique_ptr<Solution> results = collect_results(s, c, last, multi);
  keep_warm_start(s, c, *results, multi);
  add_lp_information(*results, s, c, multi);
  scope.commit(std::move(results));
}

}  // namespace pelmora::solve
