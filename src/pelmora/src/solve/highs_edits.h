// Changes to the HiGHS model between the runs of one solve (extra rows,
// relaxation, objective of a hierarchy level, starts) and the primal solution
// read back between runs.
#pragma once

#include <vector>

#include "callback/submissions.h"

namespace pelmora::solve {

class HighsInstance;
struct CompiledModel;

// Rows over the model's columns (in its units: solve/highs_units.h).
void add_rows(HighsInstance& highs, std::vector<callback::UserRow> rows);
// The row that keeps the objective cost . x + offset no worse than `limit` in
// the sense `sense` (1 minimise, -1 maximise), scaled down by a power of 2
// where its coefficients are large (solve/row_scale.h; the same cost, the
// same scale).
callback::UserRow objective_limit_row(const std::vector<double>& cost, double offset, double limit, int sense);
// Switches between the model and its continuous relaxation.
void set_relaxed(HighsInstance& highs, const CompiledModel& c, bool relaxed);
void set_objective(HighsInstance& highs, std::vector<double> cost, double offset);
// Bounds of columns, sides of a row, a coefficient (set and read), in the
// model's units.
void change_column_bounds(HighsInstance& highs, const std::vector<int>& columns, std::vector<double> lower,
                          std::vector<double> upper);
void change_row_bounds(HighsInstance& highs, int row, double lower, double upper);
void change_coefficient(HighsInstance& highs, int row, int column, double value);
double coefficient(const HighsInstance& highs, int row, int column);
// The costs and bounds of the columns HiGHS holds now, in the model's units.
struct ColumnData {
  std::vector<double> cost, lower, upper;
};
ColumnData current_columns(HighsInstance& highs);
// A start as HiGHS is to take it: whole where it is complete and each value
// keeps its column's bounds (or is a semi-continuous or semi-integer
// column's 0), else as a partial start whose PMR_UNDEFINED entries HiGHS
// completes; values outside their column's bounds by more than HiGHS's
// feasibility tolerance are left out of it (HiGHS takes a complete start's
// integral values unchecked, and refuses a partial start with one of them).
std::vector<double> start_for_highs(HighsInstance& highs, std::vector<double> x);
// Gives HiGHS start_for_highs(x) for the next run. A start HiGHS refuses is
// a lost hint, never a failure.
void set_start(HighsInstance& highs, std::vector<double> x);
// The whole model HiGHS holds now, its matrix by rows.
struct HighsModelCopy {
  int num_col = 0, num_row = 0, sense = 1;
  double offset = 0.0;
  std::vector<double> cost, col_lower, col_upper, row_lower, row_upper;
  std::vector<int> start, index;  // num_row + 1 starts
  std::vector<double> value;
  std::vector<int> q_start, q_index;  // the Hessian's lower triangle by columns
  std::vector<double> q_value;
  std::vector<int> integrality;
};
HighsModelCopy read_model(HighsInstance& highs);
// Gives HiGHS the model anew (its solution and basis go; its options stay).
void pass_model_copy(HighsInstance& highs, const HighsModelCopy& m);
// The entries of a partial solution that are not PMR_UNDEFINED.
void defined_entries(const std::vector<double>& x, std::vector<int>& index, std::vector<double>& value);
// The first n values of HiGHS's primal solution (in the model's units), when it is feasible.
bool feasible_solution(const HighsInstance& highs, int n, std::vector<double>& x);
// What a MIP run proved of its optimum, false where HiGHS has no bound.
// HiGHS drops the nodes whose bound comes within its gaps or feasibility
// tolerance of its best solution, and may then give that solution's value
// as its bound, beyond the optimum that a dropped node held: with a
// solution, the bound is at most its value less the largest of those.
bool mip_run_bound(const HighsInstance& highs, double& bound);

}  // namespace pelmora::solve
