#include "qp/run_start.h"

#include "solve/highs_c.h"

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

bool QpRunStart::give(HighsInstance& highs) const {
  void* h = highs.get();
  return Highs_setSolution(h, col_value_.data(), row_value_.data(), col_dual_.data(), row_dual_.data()) !=
             kHighsStatusError &&
         Highs_setBasis(h, col_status_.data(), row_status_.data()) != kHighsStatusError;
}

}  // namespace pelmora::solve
