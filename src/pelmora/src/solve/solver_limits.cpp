/*
 * Compares a compiled model's numbers with limits read from the HiGHS instance's own options, and
 * fails at the first one out of range. Bounds and row sides go first, then matrix and Hessian
 * entries, then costs, so a model with several such values reports only the earliest in that
 * order. The cost check can also be called alone: it takes the costs apart from the model, which
 * then serves only to name columns. Indices past the model's own constraints and variables are
 * traced to what added them, for the message.
 */
#include "solve/solver_limits.h"

#include <cmath>

#include "core/errors.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {
namespace {

double option(const HighsInstance& highs, const char* name) {
  double value = 0.0;
  if (Highs_getDoubleOptionValue(highs.get(), name, &value) != kHighsStatusOk)
    fail(PMR_ERROR_INTERNAL, "HiGHS has no option ", name);
  return value;
}

// "constraint 3", or a row or column that the library added: for the SOS
// and general constraints, or for a semi-continuous variable.
std::string switch_text(const CompiledModel& c, int k, bool row) {
  // A switch is matched by two consecutive rows but one column: with far_row 7, rows 7 and 8 both
  // name its variable. An index that no switch claims is put down to the reformulation.
  for (const SemiSwitch& w : c.switches)
    if (row ? k == w.far_row || k == w.far_row + 1 : k == w.binary)
      return cat(row ? "a row" : "the switch", " of semi-continuous variable ", w.column);
  return row ? "a row of the reformulation of the SOS and general constraints"
             : "a column of the reformulation of the SOS and general constraints";
}

std::string row_text(const CompiledModel& c, int i) {
  if (i < c.model_row) return cat("constraint ", i);
  return switch_text(c, i, true);
}

std::string col_text(const CompiledModel& c, int j) {
  if (j < c.model_col) return cat("variable ", j);
  return switch_text(c, j, false);
}

void check_bounds(const CompiledModel& c, double infinity) {
  auto refuse = [&](const char* what, double v, const std::string& owner) {
    fail(PMR_ERROR_NUMERIC, what, " ", v, " of ", owner, " is beyond the solver's infinity (", infinity, ")");
  };
  for (int j = 0; j < c.num_col; ++j) {
    // Only an infinity on the wrong side is refused: were it 1e20, a lower bound of 1e20 would
    // fail, while one of -1e20 passes, as does an upper bound of 1e20.
    if (c.col_lower[j] >= infinity) refuse("Lower bound", c.col_lower[j], col_text(c, j));
    if (c.col_upper[j] <= -infinity) refuse("Upper bound", c.col_upper[j], col_text(c, j));
  }
  for (int i = 0; i < c.num_row; ++i) {
    if (c.row_lower[i] >= infinity) refuse("Right-hand side", c.row_lower[i], row_text(c, i));
    if (c.row_upper[i] <= -infinity) refuse("Right-hand side", c.row_upper[i], row_text(c, i));
  }
}

void check_entries(const CompiledModel& c, double largest) {
  for (int i = 0; i < c.num_row; ++i)
    for (int k = c.row_start[i]; k < c.row_start[i + 1]; ++k)
      if (std::fabs(c.row_value[k]) >= largest)
        fail(PMR_ERROR_NUMERIC, "Coefficient ", c.row_value[k], " of ", col_text(c, c.row_index[k]), " in ",
             row_text(c, i), " is too large for the solver (it takes less than ", largest, ")");
  const HessianLower& q = c.hessian;
  // The bound is tested as j + 1 against the signed size, so an empty `start` gives no pass
  // instead of wrapping below zero.
  for (int j = 0; j + 1 < static_cast<int>(q.start.size()); ++j)
    for (int k = q.start[j]; k < q.start[j + 1]; ++k)
      if (std::fabs(q.value[k]) >= largest)
        fail(PMR_ERROR_NUMERIC, "Quadratic objective term of variables ", j, " and ", q.index[k],
             " is too large for the solver (its second derivative ", q.value[k], " is not less than ", largest,
             ")");
}

}  // namespace

void check_solver_limits(const CompiledModel& c, const HighsInstance& highs) {
  check_bounds(c, option(highs, "infinite_bound"));
  check_entries(c, option(highs, "large_matrix_value"));
  check_costs(c, c.cost, highs, "the objective");
}

void check_costs(const CompiledModel& c, const std::vector<double>& cost, const HighsInstance& highs,
                 const std::string& which) {
  double infinite = option(highs, "infinite_cost");
  for (size_t j = 0; j < cost.size(); ++j)
    if (std::fabs(cost[j]) >= infinite)
      fail(PMR_ERROR_NUMERIC, "Coefficient ", cost[j], " of ", col_text(c, static_cast<int>(j)), " in ", which,
           " is too large for the solver (it takes less than ", infinite, ")");
}

}  // namespace pelmora::solve
