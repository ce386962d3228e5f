// The committed model in the form HiGHS takes it in one Highs_passModel call:
// bounds with +-PMR_INFINITY mapped to HiGHS's infinity, rows in compressed
// form straight from the store, the Hessian's lower triangle and the column
// types. Its columns and first rows are the user's, in the user's order.
#pragma once

#include <cmath>
#include <vector>

#include "model/store.h"
#include "solve/hessian.h"

namespace pelmora::solve {

class HighsInstance;

struct CompiledModel {
  int num_col = 0, num_row = 0;
  int sense = 1;
  double offset = 0.0;
  std::vector<double> cost, col_lower, col_upper, row_lower, row_upper;
  std::vector<int> row_start;              // num_row + 1 entries
  const int* row_index = nullptr;          // the store's arrays, not copied
  const double* row_value = nullptr;
  int num_nz = 0;
  HessianLower hessian;                    // empty for a linear objective
  std::vector<int> integrality;            // HiGHS column types; empty for a continuous model

  bool is_mip() const { return !integrality.empty(); }
  bool is_qp() const { return hessian.nonzeros() > 0; }
};

// Values at or beyond +-PMR_INFINITY are infinite for HiGHS.
inline double highs_value(double v) {
  if (v >= 1e100) return INFINITY;
  if (v <= -1e100) return -INFINITY;
  return v;
}

// Refuses what HiGHS cannot solve (PMR_ERROR_NOT_SUPPORTED), naming the cause;
// `action` starts the message ("Optimizing", "Computing an IIS for").
void check_solvable(const ModelData& d, const char* action);

// Builds the HiGHS form. With `relax` the integrality goes and semi-continuous
// columns widen to include 0. The quadratic objective enters times
// `q_weight` (0 leaves it out); a non-convex one is refused
// (PMR_ERROR_Q_NOT_PSD) with `psd_tolerance` as the curvature allowed.
CompiledModel compile(const ModelData& d, bool relax, double psd_tolerance, double q_weight = 1.0);

// Hands the compiled model to HiGHS in one call.
void pass_model(const CompiledModel& c, HighsInstance& highs);

}  // namespace pelmora::solve
