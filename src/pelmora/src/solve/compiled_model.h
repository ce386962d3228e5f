// The committed model in the form HiGHS takes it in one Highs_passModel call:
// bounds with +-PMR_INFINITY mapped to HiGHS's infinity, rows in compressed
// form straight from the store, the Hessian's lower triangle and the column
// types. Its columns and first rows are the user's, in the user's order;
// the columns and rows of a reformulation follow them, then the switches of
// semi-continuous columns (solve/semi_columns.h) and their rows.
#pragma once

#include <cmath>
#include <vector>

#include "model/store.h"
#include "reformulate/reformulation.h"
#include "solve/hessian.h"
#include "solve/semi_columns.h"

namespace pelmora::solve {

class HighsInstance;

struct CompiledModel {
  int num_col = 0, num_row = 0;
  int model_col = 0, model_row = 0;        // the user's columns and rows come first
  int reformulated_col = 0;                // the user's and the reformulation's columns
  int sense = 1;
  double offset = 0.0;
  std::vector<double> cost, col_lower, col_upper, row_lower, row_upper;
  std::vector<int> row_start;              // num_row + 1 entries
  const int* row_index = nullptr;          // the store's arrays, not copied, unless
  const double* row_value = nullptr;       // a reformulation adds rows: then own_*
  std::vector<int> own_index;
  std::vector<double> own_value;
  int num_nz = 0;
  HessianLower hessian;                    // empty for a linear objective
  bool hessian_definite = false;           // sense * Q positive definite over the columns it involves
  std::vector<int> integrality;            // HiGHS column types; empty for a continuous model
  double indicator_big_m = 0.0;            // the largest big-M of the indicators' rows (0: none)
  std::vector<SemiSwitch> switches;        // of semi-continuous columns HiGHS does not take as they are
  bool rows_scaled = false;                // user rows reach HiGHS scaled (solve/row_scale.h)

  bool is_mip() const { return !integrality.empty(); }
  bool is_qp() const { return hessian.nonzeros() > 0; }
  bool has_semi_columns() const;

  // A continuous column and a row appended after those already there; the
  // rows become the model's own arrays on the first append.
  int add_column(double cost, double lower, double upper);
  int add_row(const std::vector<int>& index, const std::vector<double>& value, double lower, double upper);
  void own_rows();
  // A row without terms whose sides miss 0 by at most `tolerance` gets the
  // side 0 there, so that it holds at any finer tolerance too.
  void hold_constant_rows(double tolerance);
  // HiGHS ignores the rows of a model without columns: a column fixed at 0
  // makes it judge them, so that a constant row is met or violated as its
  // sides say. Called once all rows are in.
  void give_rows_a_column();
};

// Values at or beyond +-PMR_INFINITY are infinite for HiGHS.
inline double highs_value(double v) {
  if (v >= 1e100) return INFINITY;
  if (v <= -1e100) return -INFINITY;
  return v;
}

// Builds the HiGHS form. With `relax` the integrality goes and semi-continuous
// columns widen to include 0; without, those HiGHS does not take as they are
// get switches. The quadratic objective enters times
// `q_weight` (0 leaves it out); a non-convex one is refused
// (PMR_ERROR_Q_NOT_PSD) with `psd_tolerance` as the curvature allowed. The
// columns and rows of `extra` (the reformulation of the model's SOS,
// general constraints and piecewise-linear objectives) are appended.
// `threads` (the Threads parameter's sense) bounds the threads of the
// convexity test, which asks `stop` (where given) on the way.
CompiledModel compile(const ModelData& d, bool relax, double psd_tolerance, double q_weight = 1.0,
                      const reformulate::Reformulation* extra = nullptr, int threads = 1, CheckStop* stop = nullptr);

// Hands the compiled model to HiGHS in one call; without `with_hessian`, its
// quadratic objective stays out (a continuous QP's goes to HiGHS scaled, as
// its level begins: solve/scaled_qp.h).
void pass_model(const CompiledModel& c, HighsInstance& highs, bool with_hessian = true);

}  // namespace pelmora::solve
