#include "qp/run_start.h"

#include <cmath>

#include "qp/basis_file.h"
#include "solve/highs_c.h"
#include "solve/highs_edits.h"
#include "solve/scaled_qp.h"

namespace pelmora::solve {

bool QpRunStart::take(HighsInstance& highs) {
  void* h = highs.get();
  // HiGHS's QP solver leaves its active set as a basis that it does not
  // call valid; Highs_setBasis refuses one that does not fit the model.
  int primal = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  if (primal != kHighsSolutionStatusFeasible) return false;
  // One entry more than needed: an empty array still goes to HiGHS as a valid pointer.
  int n = Highs_getNumCol(h), m = Highs_getNumRow(h);
  col_value_.assign(n + 1, 0.0);
  col_dual_.assign(n + 1, 0.0);
  row_value_.assign(m + 1, 0.0);
  row_dual_.assign(m + 1, 0.0);
  col_status_.assign(n + 1, 0);
  row_status_.assign(m + 1, 0);
  return Highs_getSolution(h, col_value_.data(), col_dual_.data(), row_value_.data(), row_dual_.data()) !=
             kHighsStatusError &&
         Highs_getBasis(h, col_status_.data(), row_status_.data()) != kHighsStatusError;
}

bool QpRunStart::give(HighsInstance& highs, BasisFile* file) const {
  void* h = highs.get();
  if (Highs_setSolution(h, col_value_.data(), row_value_.data(), col_dual_.data(), row_dual_.data()) ==
      kHighsStatusError)
    return false;
  return (file && file->write(col_status_.data(), Highs_getNumCol(h), row_status_.data(), Highs_getNumRow(h))) ||
         Highs_setBasis(h, col_status_.data(), row_status_.data()) != kHighsStatusError;
}

namespace {

// A column the allowance lets cross its whole range (where it costs the
// earlier level's objective as its reduced cost says) is not held by it.
// On 2,000 columns with ObjNRelTol 1e-5 (few such) HiGHS's QP solver from
// the vertex took 78 iterations and 0.36 s, PIQP 2.2 s; at 1e-4 (most of
// them) 1 s and 1.7 s; at 1e-3 it did not answer within its budget, where
// PIQP took 14 iterations, as on the QP alone.
constexpr double kHeldShare = 1.0;

}  // namespace

bool QpRunStart::take_point(HighsInstance& highs, const std::vector<double>& x, double allowance) {
  void* h = highs.get();
  int n = Highs_getNumCol(h), m = Highs_getNumRow(h);
  double tolerance = 0.0;
  int validity = kHighsBasisValidityInvalid;  // none after a barrier run without crossover
  if (static_cast<int>(x.size()) < n || Highs_getIntInfoValue(h, "basis_validity", &validity) != kHighsStatusOk ||
      validity != kHighsBasisValidityValid || !take(highs) ||
      Highs_getDoubleOptionValue(h, "dual_feasibility_tolerance", &tolerance) != kHighsStatusOk)
    return false;
  col_value_.assign(x.begin(), x.begin() + n);
  ColumnData columns = current_columns(highs);
  free_directions_ = 0;
  for (int j = 0; j < n + m; ++j) {
    bool column = j < n;
    int status = column ? col_status_[j] : row_status_[j - n];
    double dual = std::fabs(column ? col_dual_[j] : row_dual_[j - n]);
    double range = column ? columns.upper[j] - columns.lower[j] : INFINITY;
    if (status == kHighsBasisStatusBasic || range == 0.0) continue;  // a fixed column goes nowhere
    if (dual <= tolerance || allowance >= kHeldShare * dual * range)
      ++free_directions_;
  }
  return true;
}

bool QpRunStart::give_in(HighsInstance& highs, const ScaledQp& qp, BasisFile& file) const {
  const LinearForm& f = qp.form();
  if (static_cast<int>(col_value_.size()) < f.num_col()) return false;
  QpRunStart start = *this;
  start.col_value_.assign(f.num_col() + 1, 0.0);
  for (int j = 0; j < f.num_col(); ++j) start.col_value_[j] = col_value_[j] / qp.column_scale(j);
  start.row_value_.assign(f.num_row() + 1, 0.0);
  for (int i = 0; i < f.num_row(); ++i)
    for (size_t e = f.row_start[i]; e < f.row_start[i + 1]; ++e)
      start.row_value_[i] += f.value[e] * start.col_value_[f.index[e]];
  // HiGHS's hot start reads the point and the active set, not the duals.
  start.col_dual_.assign(f.num_col() + 1, 0.0);
  start.row_dual_.assign(f.num_row() + 1, 0.0);
  start.row_status_.resize(row_status_.size() - 1);
  start.row_status_.resize(f.num_row() + 1, kHighsBasisStatusBasic);
  return start.give(highs, &file);
}

}  // namespace pelmora::solve
