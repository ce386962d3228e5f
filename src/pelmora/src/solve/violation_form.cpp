#include "solve/violation_form.h"

#include <cmath>

#include "solve/highs_c.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {
namespace {

bool finite(double v) { return v > -1e100 && v < 1e100; }

// HiGHS's primal or dual solution of the instance, its first `size` entries
// of the columns (`columns`) or the rows.
bool solution_part(HighsInstance& highs, const char* status_info, bool columns, size_t size,
                   std::vector<double>& out) {
  void* h = highs.get();
  int status = 0;
  if (Highs_getIntInfoValue(h, status_info, &status) != kHighsStatusOk || status != kHighsSolutionStatusFeasible)
    return false;
  // One entry more than needed: an empty array still goes to HiGHS as a valid pointer.
  std::vector<double> col_value(Highs_getNumCol(h) + 1), col_dual(Highs_getNumCol(h) + 1),
      row_value(Highs_getNumRow(h) + 1), row_dual(Highs_getNumRow(h) + 1);
  if (Highs_getSolution(h, col_value.data(), col_dual.data(), row_value.data(), row_dual.data()) == kHighsStatusError)
    return false;
  std::vector<double>& part = columns ? col_value : row_dual;
  if (part.size() < size + 1) return false;
  out.assign(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(size));
  return true;
}

}  // namespace

LinearForm violation_form(const LinearForm& f) {
  int n = f.num_col(), m = f.num_row();
  LinearForm v;
  v.sense = 1;
  v.cost.assign(n, 0.0);
  for (int j = 0; j < n; ++j) {
    v.col_lower.push_back(f.relaxed_lower(j));
    v.col_upper.push_back(f.relaxed_upper(j));
  }
  v.row_lower = f.row_lower;
  v.row_upper = f.row_upper;
  v.row_start.assign(1, 0);
  for (int i = 0; i < m; ++i) {
    v.index.insert(v.index.end(), f.index.begin() + f.row_start[i], f.index.begin() + f.row_start[i + 1]);
    v.value.insert(v.value.end(), f.value.begin() + f.row_start[i], f.value.begin() + f.row_start[i + 1]);
    // +1 lifts the row to its lower side, -1 brings it down to its upper one.
    for (double way : {1.0, -1.0}) {
      if (!finite(way > 0 ? f.row_lower[i] : f.row_upper[i])) continue;
      v.index.push_back(v.num_col());
      v.value.push_back(way);
      v.cost.push_back(1.0);
      v.col_lower.push_back(0.0);
      v.col_upper.push_back(INFINITY);
    }
    v.row_start.push_back(v.index.size());
  }
  return v;
}

LinearForm rows_form(const LinearForm& f) {
  LinearForm rows;
  rows.sense = f.sense;
  rows.cost.assign(f.num_col(), 0.0);
  rows.col_lower = f.col_lower;
  rows.col_upper = f.col_upper;
  rows.row_lower = f.row_lower;
  rows.row_upper = f.row_upper;
  rows.row_start = f.row_start;
  rows.index = f.index;
  rows.value = f.value;
  rows.integrality = f.integrality;
  return rows;
}

bool violation_multipliers(HighsInstance& highs, const LinearForm& f, std::vector<double>& y) {
  if (!solution_part(highs, "dual_solution_status", false, f.num_row(), y)) return false;
  // A minimum's dual of a row is positive at its lower side; a multiplier
  // of a proof is positive where it takes the upper side.
  for (double& yi : y) yi = yi == 0.0 ? 0.0 : -yi;
  return true;
}

bool violation_point(HighsInstance& highs, const LinearForm& f, std::vector<double>& x) {
  return solution_part(highs, "primal_solution_status", true, f.num_col(), x);
}

}  // namespace pelmora::solve
