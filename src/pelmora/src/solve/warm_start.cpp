#include "solve/warm_start.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "solve/compiled_model.h"
#include "solve/evaluate.h"
#include "solve/highs_c.h"
#include "solve/outer_loop.h"
#include "solve/session.h"

namespace pelmora::solve {

int basis_code(int highs_status) {
  switch (highs_status) {
    case kHighsBasisStatusBasic: return PMR_BASIC;
    case kHighsBasisStatusUpper: return PMR_NONBASIC_UPPER;
    case kHighsBasisStatusZero: return PMR_SUPERBASIC;
    default: return PMR_NONBASIC_LOWER;
  }
}

int highs_basis_status(int code, double lower, double upper) {
  if (code == PMR_BASIC) return kHighsBasisStatusBasic;
  bool has_lower = std::isfinite(lower), has_upper = std::isfinite(upper);
  if (code == PMR_NONBASIC_UPPER && has_upper) return kHighsBasisStatusUpper;
  if (has_lower) return kHighsBasisStatusLower;
  return has_upper ? kHighsBasisStatusUpper : kHighsBasisStatusZero;
}

namespace {

// Writes the given values of a PStart or DStart list over `out`; false when
// no value is given at all.
bool given_values(const ElementExtras& extras, int attr, std::vector<double>& out) {
  auto it = extras.number.find(attr);
  if (it == extras.number.end()) return false;
  bool any = false;
  for (size_t k = 0; k < it->second.size() && k < out.size(); ++k)
    if (it->second[k] < PMR_UNDEFINED) {
      out[k] = it->second[k];
      any = true;
    }
  return any;
}

// PStart and DStart, where the user gave any, as a solution from which HiGHS
// forms the starting basis of the simplex method (as after the barrier).
// Values not given: a column at its bound nearest 0, a dual value 0.
void give_start_vectors(Session& s, const CompiledModel& c) {
  std::vector<double> x(c.num_col), y(c.num_row, 0.0);
  for (int j = 0; j < c.num_col; ++j) x[j] = std::min(std::max(0.0, c.col_lower[j]), c.col_upper[j]);
  bool primal = given_values(s.data.var_extra, A_PStart, x);
  bool dual = given_values(s.data.row_extra, A_DStart, y);
  if (!primal && !dual) return;
  std::vector<double> row_value(c.num_row, 0.0), col_dual(c.cost);
  for (int i = 0; i < c.num_row; ++i)
    for (int k = c.row_start[i]; k < c.row_start[i + 1]; ++k) {
      row_value[i] += c.row_value[k] * x[c.row_index[k]];
      col_dual[c.row_index[k]] -= c.row_value[k] * y[i];
    }
  // A start HiGHS refuses is a lost hint, never a failure.
  s.lp_from_given_start =
      Highs_setSolution(s.highs.get(), x.data(), row_value.data(), col_dual.data(), y.data()) != kHighsStatusError;
}

}  // namespace

void give_basis(Session& s, const CompiledModel& c) {
  const WarmStart& w = s.model.warm_start();
  if (c.is_mip() || c.is_qp() || s.outer || s.model.env().params.get_int(P_LPWarmStart) == 0) return;
  if (!w.has_basis()) {
    give_start_vectors(s, c);
    return;
  }
  std::vector<int> cols(c.num_col), rows(c.num_row);
  auto code = [](const std::vector<int>& codes, int k, int missing) {
    return static_cast<size_t>(k) < codes.size() ? codes[k] : missing;
  };
  for (int j = 0; j < c.num_col; ++j)
    cols[j] = highs_basis_status(code(w.vbasis, j, PMR_NONBASIC_LOWER), c.col_lower[j], c.col_upper[j]);
  for (int i = 0; i < c.num_row; ++i)
    rows[i] = highs_basis_status(code(w.cbasis, i, PMR_BASIC), c.row_lower[i], c.row_upper[i]);
  // HiGHS completes a basis with too few or too many basic entries, or a
  // singular one; a basis it refuses is only a lost hint, never a failure.
  s.lp_from_given_start = Highs_setBasis(s.highs.get(), cols.data(), rows.data()) != kHighsStatusError;
}

bool kept_solution(Session& s, const CompiledModel& c, std::vector<double>& x) {
  const std::vector<double>& kept = s.model.warm_start().solution;
  if (kept.empty()) return false;
  x.assign(c.num_col, 0.0);
  for (int j = 0; j < c.num_col; ++j) {
    if (static_cast<size_t>(j) < kept.size() && kept[j] < PMR_UNDEFINED) {
      x[j] = kept[j];
      continue;
    }
    double lower = c.col_lower[j], upper = c.col_upper[j];
    if (c.integrality[j] != kHighsVarTypeContinuous) {
      lower = std::ceil(lower);
      upper = std::floor(upper);
    }
    x[j] = std::min(std::max(0.0, lower), upper);
  }
  if (s.outer) s.outer->approximation().complete(x);
  const ParamValues& p = s.model.env().params;
  return is_feasible(s.data, x.data(), p.get_dbl(P_FeasibilityTol), p.get_dbl(P_IntFeasTol));
}

void keep_warm_start(Session& s, const CompiledModel& c, const Solution& results, bool multi) {
  WarmStart& w = s.model.warm_start();
  if (c.is_mip()) {
    auto x = results.element_number.find(A_X);
    if (x != results.element_number.end()) w.solution = x->second;
    return;
  }
  if (multi || c.is_qp() || s.outer) return;  // an approximation's basis belongs to its cuts
  void* h = s.highs.get();
  int validity = 0;
  if (Highs_getIntInfoValue(h, "basis_validity", &validity) != kHighsStatusOk || validity != kHighsBasisValidityValid)
    return;  // the basis kept so far is still the best start there is
  std::vector<int> cols(std::max(Highs_getNumCol(h), c.num_col)), rows(std::max(Highs_getNumRow(h), c.num_row));
  if (Highs_getBasis(h, cols.data(), rows.data()) == kHighsStatusError) return;
  w.vbasis.resize(c.num_col);
  w.cbasis.resize(c.num_row);
  for (int j = 0; j < c.num_col; ++j) w.vbasis[j] = basis_code(cols[j]);
  for (int i = 0; i < c.num_row; ++i) w.cbasis[i] = basis_code(rows[i]);
}

}  // namespace pelmora::solve
