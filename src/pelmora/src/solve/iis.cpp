// An irreducible infeasible subsystem through Highs_getIis, on the LP (for a
// MIP, its continuous relaxation). The IIS attributes join the results of the
// last optimize.
#include <algorithm>
#include <chrono>

#include "attrs/attr_table.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/optimize.h"
#include "solve/session.h"
#include "solve/solve_scope.h"

namespace pelmora::solve {
namespace {

void check_analysable(const ModelData& d) {
  const char* kind = d.qconstrs.size() > 0 ? "quadratic constraints"
                     : d.sos.size() > 0     ? "SOS constraints"
                     : d.gen.size() > 0     ? "general constraints"
                                            : nullptr;
  if (kind) fail(PMR_ERROR_NOT_SUPPORTED, "Computing an IIS for models with ", kind, " is not supported");
}

bool has_integer_columns(const ModelData& d) {
  return std::any_of(d.vars.type.begin(), d.vars.type.end(), [](char t) { return t != 'C'; });
}

// HiGHS finds no IIS in a feasible LP relaxation: the MIP itself is solved to
// tell a feasible model from one that only integrality makes infeasible.
[[noreturn]] void no_iis(Session& s, const ModelData& d, double psd_tolerance) {
  if (has_integer_columns(d)) {
    CompiledModel mip = compile(d, false, psd_tolerance, 0.0);
    std::fill(mip.cost.begin(), mip.cost.end(), 0.0);
    pass_model(mip, s.highs);
    s.solve_call([](void* h) { return Highs_run(h); });
    if (s.stop_everything())
      fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The IIS computation was interrupted; no IIS is available");
    if (Highs_getModelStatus(s.highs.get()) == kHighsModelStatusInfeasible)
      fail(PMR_ERROR_NOT_SUPPORTED,
           "Computing an IIS for a MIP whose continuous relaxation is feasible is not supported");
  }
  fail(PMR_ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS on a feasible model");
}

}  // namespace

void compute_iis(Model& m) {
  auto clock_start = std::chrono::steady_clock::now();
  bool signal_armed = m.solve_hooks.signal_armed.exchange(false);
  m.update();
  const ModelData& d = m.data();
  check_analysable(d);
  const ParamValues& p = m.env().params;
  // Feasibility alone matters: the objective is left out.
  CompiledModel c = compile(d, true, p.get_dbl(P_PSDTol), 0.0);
  std::fill(c.cost.begin(), c.cost.end(), 0.0);
  c.offset = 0.0;
  // The results of the last optimize stay, with the IIS added (or unchanged on failure).
  auto copy_of_results = [&] { return m.solution() ? std::make_unique<Solution>(*m.solution()) : nullptr; };
  std::unique_ptr<Solution> previous = copy_of_results(), results = copy_of_results();
  if (!results) results = std::make_unique<Solution>();

  SolveScope scope(m);
  scope.keep_on_failure(std::move(previous));
  Session s(m, clock_start, signal_armed);
  pass_model(c, s.highs);
  set_run_options(p, c, INFINITY, s.highs);
  s.highs.set_int("iis_strategy", kHighsIisStrategyFromLpRowPriority);
  int n = c.num_col, rows = c.num_row, iis_cols = 0, iis_rows = 0;
  std::vector<int> col_index(n), row_index(rows), col_bound(n), row_bound(rows), col_status(n), row_status(rows);
  int status = s.solve_call([&](void* h) {
    return Highs_getIis(h, &iis_cols, &iis_rows, col_index.data(), row_index.data(), col_bound.data(),
                        row_bound.data(), col_status.data(), row_status.data());
  });
  s.highs.check(status, "Highs_getIis");
  if (s.stop_everything())
    fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The IIS computation was interrupted; no IIS is available");
  if (iis_cols + iis_rows == 0) no_iis(s, d, p.get_dbl(P_PSDTol));

  std::vector<int> lower(n, 0), upper(n, 0), constr(rows, 0);
  for (int k = 0; k < iis_cols; ++k) {
    int j = col_index[k], bound = col_bound[k];
    if (bound == kHighsIisBoundLower || bound == kHighsIisBoundBoxed) lower[j] = 1;
    if (bound == kHighsIisBoundUpper || bound == kHighsIisBoundBoxed) upper[j] = 1;
  }
  for (int k = 0; k < iis_rows; ++k) constr[row_index[k]] = 1;
  results->element_integer[A_IISLB] = std::move(lower);
  results->element_integer[A_IISUB] = std::move(upper);
  results->element_integer[A_IISConstr] = std::move(constr);
  for (int attr : {A_IISSOS, A_IISQConstr, A_IISGenConstr}) results->element_integer[attr].clear();
  // Irreducible for the LP; for a MIP only for its relaxation.
  results->model_integer[A_IISMinimal] = has_integer_columns(d) ? 0 : 1;
  scope.commit(std::move(results));
}

}  // namespace pelmora::solve
