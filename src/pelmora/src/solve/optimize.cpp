// The solve: checks, one compile into a fresh HiGHS instance, starts and warm
// basis, the objective (or hierarchy of objectives) solved, results stored.
#include "solve/optimize.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "attrs/attr_table.h"
#include "solve/compiled_model.h"
#include "solve/hierarchy.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/results.h"
#include "solve/solve_scope.h"

namespace pelmora::solve {
namespace {

// A basis the user set through VBasis and CBasis warm-starts an LP.
void give_basis(Session& s, const CompiledModel& c) {
  const ModelData& d = s.data;
  if (c.is_mip() || c.is_qp() || s.model.env().params.get_int(P_LPWarmStart) == 0) return;
  auto vb = d.var_extra.integer.find(A_VBasis);
  auto cb = d.row_extra.integer.find(A_CBasis);
  if (vb == d.var_extra.integer.end() || cb == d.row_extra.integer.end()) return;
  if (static_cast<int>(vb->second.size()) < c.num_col || static_cast<int>(cb->second.size()) < c.num_row) return;
  auto nonbasic = [](double lower, double upper) {
    return std::isfinite(lower) ? kHighsBasisStatusLower
                                : std::isfinite(upper) ? kHighsBasisStatusUpper : kHighsBasisStatusZero;
  };
  auto status = [&](int value, double lower, double upper) {
    switch (value) {
      case PMR_BASIC: return kHighsBasisStatusBasic;
      case PMR_NONBASIC_UPPER: return kHighsBasisStatusUpper;
      case PMR_SUPERBASIC: return kHighsBasisStatusZero;
      default: return nonbasic(lower, upper);
    }
  };
  std::vector<int> cols(c.num_col), rows(c.num_row);
  for (int j = 0; j < c.num_col; ++j) cols[j] = status(vb->second[j], c.col_lower[j], c.col_upper[j]);
  for (int i = 0; i < c.num_row; ++i)
    rows[i] = cb->second[i] == PMR_BASIC ? kHighsBasisStatusBasic : nonbasic(c.row_lower[i], c.row_upper[i]);
  // An inconsistent basis is only a poor hint: HiGHS then starts from its own.
  Highs_setBasis(s.highs.get(), cols.data(), rows.data());
}

}  // namespace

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
  CompiledModel c = compile(d, false, m.env().params.get_dbl(P_PSDTol), q_weight);

  SolveScope scope(m);
  Session s(m, clock_start, signal_armed);
  HessianLower hessian;
  if (multi) std::swap(hessian, c.hessian);  // the quadratic part belongs to the last level only
  pass_model(c, s.highs);
  give_basis(s, c);
  LevelOutcome last = multi ? solve_hierarchy(s, c, levels, std::move(hessian))
                            : solve_level(s, c, m.env().params, {0}, INFINITY, true, true);
  scope.commit(collect_results(s, c, last, multi));
}

}  // namespace pelmora::solve
