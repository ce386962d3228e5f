/*
 * Tells pool solutions apart by their integer columns and cuts a found one out of the HiGHS model.
 * The constructor picks the columns that count and their integer ranges; a solution's key is its
 * rounded values there, in that same order, so a key fits only the object that made it.
 * can_exclude has to hold for a key before exclude turns it into rows. Where no integer column
 * counts, solutions are compared by value and none can be excluded.
 */
#include "solve/pool_exclusion.h"

#include <algorithm>
#include <cmath>

#include "model/attr_common.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {
namespace {

// Integer bounds of a domain, where a bound within rounding noise of an
// integer is that integer.
double integer_above(double v) {
  // 2.0000000001 gives 2, not 3. An infinite bound makes the difference NaN, fails the test and
  // passes through ceil unchanged.
  double r = std::nearbyint(v);
  return std::fabs(v - r) <= 1e-9 ? r : std::ceil(v);
}
double integer_below(double v) {
  double r = std::nearbyint(v);
  return std::fabs(v - r) <= 1e-9 ? r : std::floor(v);
}

bool ignored(const ModelData& d, int j) {
  auto it = d.var_extra.integer.find(A_PoolIgnore);
  if (it == d.var_extra.integer.end()) return false;
  const int* v = value_at(it->second, j);
  return v && *v != 0;
}

}  // namespace

PoolExclusions::PoolExclusions(const ModelData& d, const CompiledModel& c)
    : PoolExclusions(d, c.col_lower, c.col_upper) {}

PoolExclusions::PoolExclusions(const ModelData& d, const std::vector<double>& col_lower,
                               const std::vector<double>& col_upper) {
  for (int j = 0; j < d.vars.size(); ++j) {
    char type = d.vars.type[j];
    if ((type != 'B' && type != 'I' && type != 'N') || ignored(d, j)) continue;
    double lower = integer_above(highs_value(col_lower[j])), upper = integer_below(highs_value(col_upper[j]));
    // Bounds 3 to 7 become 0 to 7, so that 0 counts as a value that differs from 3.
    if (type == 'N') {  // 0 or a value within the bounds
      lower = std::min(lower, 0.0);
      upper = std::max(upper, 0.0);
    }
    // A column with a single integer value left cannot differ between solutions.
    if (lower < upper) compared_.push_back({j, lower, upper});
  }
  if (compared_.empty())
    for (int j = 0; j < d.vars.size(); ++j)
      if (!ignored(d, j)) noticed_.push_back(j);
}

void PoolExclusions::require_finite_bounds(const ModelData& d) const {
  for (const Compared& k : compared_) {
    // One infinite side is enough to refuse: a value strictly inside such a range would need an
    // infinite coefficient in exclude.
    if (std::isfinite(k.lower) && std::isfinite(k.upper)) continue;
    const std::string& name = d.vars.name[k.column];
    fail(PMR_ERROR_NOT_SUPPORTED, "PoolSearchMode 2 needs finite bounds on general integer variable '",
         name.empty() ? generated_name(Kind::Var, k.column) : name, "' (or its PoolIgnore set to 1)");
  }
}

std::vector<double> PoolExclusions::key(const double* x) const {
  std::vector<double> values;
  values.reserve(compared_.size());
  for (const Compared& k : compared_) values.push_back(std::nearbyint(x[k.column]));
  return values;
}

bool PoolExclusions::same_solution(const double* x, const double* y, double tolerance) const {
  for (const Compared& k : compared_)
    if (std::nearbyint(x[k.column]) != std::nearbyint(y[k.column])) return false;
  // The tolerance is relative above magnitude 1: at 0.001, 1000 and 1000.5 are the same. noticed_
  // is empty whenever integer columns are compared.
  for (int j : noticed_)
    if (std::fabs(x[j] - y[j]) > tolerance * std::max({1.0, std::fabs(x[j]), std::fabs(y[j])})) return false;
  return true;
}

bool PoolExclusions::can_exclude(const std::vector<double>& key) const {
  for (size_t k = 0; k < compared_.size(); ++k) {
    const Compared& var = compared_[k];
    // A value at a finite bound needs no big coefficient: with range 0 to infinity, key 0 is
    // excluded by x >= 1, but key 4 cannot be.
    if (key[k] > var.lower && key[k] < var.upper && !(std::isfinite(var.lower) && std::isfinite(var.upper)))
      return false;
  }
  return true;
}

// Adds one row that asks for a total distance of at least 1 from the key, plus binaries for values
// inside their range. On entry `columns` and HiGHS must have the same number of columns, as the
// new indices are taken from `columns`.
bool PoolExclusions::exclude(const std::vector<double>& key, HighsInstance& highs, CompiledModel& columns) {
  if (compared_.empty()) return false;
  callback::UserRow differ{{}, {}, 1.0, INFINITY};
  std::vector<callback::UserRow> rows;
  for (size_t k = 0; k < compared_.size(); ++k) {
    const Compared& var = compared_[k];
    double v = key[k];
    if (v <= var.lower || v >= var.upper) {  // at a bound: its distance from it
      bool at_lower = v <= var.lower;
      differ.index.push_back(var.column);
      differ.value.push_back(at_lower ? 1.0 : -1.0);
      // Moves the bound's constant to the right side: x - 2 >= 1 becomes x >= 3, and 5 - x >= 1
      // becomes -x >= -4.
      differ.lower -= at_lower ? -var.lower : var.upper;
      continue;
    }
    // For range 0 to 5 and value 2, the first row is x + 4b <= 5, so b = 1 forces x <= 1; the
    // second is x - 3b >= 0, so b = 1 forces x >= 3. With b = 0 each row is just the bound.
    for (bool below : {true, false}) {
      int binary = columns.add_column(0.0, 0.0, 1.0);
      columns.integrality.back() = kHighsVarTypeInteger;
      differ.index.push_back(binary);
      differ.value.push_back(1.0);
      // x + (upper - v + 1) b <= upper, or x - (v + 1 - lower) b >= lower.
      if (below)
        rows.push_back({{var.column, binary}, {1.0, var.upper - v + 1.0}, -INFINITY, var.upper});
      else
        rows.push_back({{var.column, binary}, {1.0, -(v + 1.0 - var.lower)}, var.lower, INFINITY});
    }
  }
  // The binaries exist only in `columns` so far; HiGHS must get them before the rows that refer to
  // them.
  int added = columns.num_col - Highs_getNumCol(highs.get());
  if (added > 0) {
    int first = Highs_getNumCol(highs.get());
    std::vector<double> cost(added, 0.0), lower(added, 0.0), upper(added, 1.0), no_value(1, 0.0);
    std::vector<int> start(added, 0), no_index(1, 0);  // the binaries have no entries but in the new rows
    highs.check(Highs_addCols(highs.get(), added, cost.data(), lower.data(), upper.data(), 0, start.data(),
                              no_index.data(), no_value.data()),
                "Highs_addCols");
    std::vector<int> types(added, kHighsVarTypeInteger);
    highs.check(Highs_changeColsIntegralityByRange(highs.get(), first, first + added - 1, types.data()),
                "Highs_changeColsIntegralityByRange");
    highs.units.add_columns(added);
  }
  rows.push_back(std::move(differ));
  add_rows(highs, rows);
  return true;
}

}  // namespace pelmora::solve
