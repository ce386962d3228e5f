/*
 * Changes the model a HiGHS instance holds between runs, and reads back columns, solutions, bounds
 * or the whole model. Callers work in the model's units, while HiGHS holds a scaled model: with
 * column unit u and row unit r, a value x is held as x / u, a cost c as c * u and a coefficient a
 * as a * r * u. Edits convert on the way in through highs.units and reads convert on the way out,
 * so both must use the same units. The exceptions are read_model and pass_model_copy, which move
 * HiGHS's own numbers unconverted. Starts are converted first and then checked against the bounds
 * HiGHS holds at that moment, so bounds have to be changed before a start is set.
 */
#include "solve/highs_edits.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/row_scale.h"

namespace pelmora::solve {

void add_rows(HighsInstance& highs, std::vector<callback::UserRow> rows) {
  if (rows.empty()) return;
  std::vector<double> lower, upper, value;
  std::vector<int> start, index;
  for (callback::UserRow& r : rows) {
    // Runs before the copies below, so HiGHS gets the row as the units leave it, and in the order
    // in which HiGHS appends the rows.
    highs.units.add_row(r);
    lower.push_back(r.lower);
    upper.push_back(r.upper);
    // Taken before the row's entries are appended: rows of 2 and 3 entries start at 0 and 2.
    start.push_back(static_cast<int>(index.size()));
    index.insert(index.end(), r.index.begin(), r.index.end());
    value.insert(value.end(), r.value.begin(), r.value.end());
  }
  index.push_back(0);  // keeps data() valid when every row is empty
  value.push_back(0.0);
  // The entry count leaves out the padding element pushed above.
  highs.check(Highs_addRows(highs.get(), static_cast<int>(rows.size()), lower.data(), upper.data(),
                            static_cast<int>(index.size()) - 1, start.data(), index.data(), value.data()),
              "Highs_addRows");
}

// The offset moves to the other side, as a row has no constant: minimising with limit 12 and
// offset 2 gives cost . x <= 10, and maximising gives cost . x >= 10. The result is in the model's
// units, and add_rows converts it.
callback::UserRow objective_limit_row(const std::vector<double>& cost, double offset, double limit, int sense) {
  callback::UserRow row{{}, {}, -INFINITY, INFINITY};
  double largest = 0.0;
  for (size_t j = 0; j < cost.size(); ++j)
    if (cost[j] != 0.0) {
      row.index.push_back(static_cast<int>(j));
      row.value.push_back(cost[j]);
      largest = std::max(largest, std::fabs(cost[j]));
    }
  (sense > 0 ? row.upper : row.lower) = limit - offset;
  // Scaled as the user's rows may be (solve/row_scale.h).
  double scale = row_scale(largest);
  // Coefficients and sides take the same factor, so the row admits the same points; the side left
  // open stays infinite.
  for (double& v : row.value) v *= scale;
  row.lower *= scale;
  row.upper *= scale;
  return row;
}

// Both directions write types and semi-column bounds from c, not from what HiGHS holds, so a bound
// changed on such a column in between is overwritten. Columns after the first c.num_col are left
// alone.
void set_relaxed(HighsInstance& highs, const CompiledModel& c, bool relaxed) {
  if (!c.is_mip()) return;
  std::vector<int> types = relaxed ? std::vector<int>(c.num_col, kHighsVarTypeContinuous) : c.integrality;
  highs.check(Highs_changeColsIntegralityByRange(highs.get(), 0, c.num_col - 1, types.data()),
              "Highs_changeColsIntegralityByRange");
  // A semi-continuous column x in {0} u [lo, up] relaxes to [min(lo, 0), max(up, 0)].
  std::vector<int> semi;
  std::vector<double> lower, upper;
  for (int j = 0; j < c.num_col; ++j) {
    // Asks c for the type, not `types`, which is continuous throughout when relaxing. A
    // semi-continuous column with range [2, 10] gets [0, 10] when relaxed and [2, 10] again
    // afterwards.
    if (c.integrality[j] != kHighsVarTypeSemiContinuous && c.integrality[j] != kHighsVarTypeSemiInteger) continue;
    semi.push_back(j);
    lower.push_back(relaxed ? std::min(c.col_lower[j], 0.0) : c.col_lower[j]);
    upper.push_back(relaxed ? std::max(c.col_upper[j], 0.0) : c.col_upper[j]);
  }
  change_column_bounds(highs, semi, std::move(lower), std::move(upper));
}

// `lower` and `upper` run parallel to `columns` and need an entry for each of its columns. They
// are taken by value because they are rescaled in place.
void change_column_bounds(HighsInstance& highs, const std::vector<int>& columns, std::vector<double> lower,
                          std::vector<double> upper) {
  if (columns.empty()) return;
  for (size_t k = 0; k < columns.size(); ++k) {
    // Bounds scale as the column's values do: with unit 4, the range [0, 8] is held as [0, 2].
    lower[k] /= highs.units.column(columns[k]);
    upper[k] /= highs.units.column(columns[k]);
  }
  highs.check(Highs_changeColsBoundsBySet(highs.get(), static_cast<int>(columns.size()), columns.data(), lower.data(),
                                          upper.data()),
              "Highs_changeColsBoundsBySet");
}

// Sides are multiplied by the row's unit, as its coefficients are: with unit 0.5, a side of 10 is
// held as 5.
void change_row_bounds(HighsInstance& highs, int row, double lower, double upper) {
  double unit = highs.units.of_row(row);
  highs.check(Highs_changeRowBounds(highs.get(), row, lower * unit, upper * unit), "Highs_changeRowBounds");
}

void change_coefficient(HighsInstance& highs, int row, int column, double value) {
  // The column's unit makes up for its values being held divided by it, and the row's unit matches
  // the scaled sides. A coefficient 3 with row unit 0.5 and column unit 4 is held as 6.
  value *= highs.units.of_row(row) * highs.units.column(column);
  highs.check(Highs_changeCoeff(highs.get(), row, column, value), "Highs_changeCoeff");
}

double coefficient(const HighsInstance& highs, int row, int column) {
  double lower = 0.0, upper = 0.0;
  int rows = 0, nz = 0, start = 0;
  int count = 0;
  // This first call passes no arrays and only learns the number of entries, which sizes the
  // buffers for the second.
  highs.check(Highs_getRowsBySet(highs.get(), 1, &row, &rows, &lower, &upper, &nz, nullptr, nullptr, nullptr),
              "Highs_getRowsBySet");
  // One element more than needed, so that data() is valid for an empty row.
  std::vector<int> index(nz + 1);
  std::vector<double> value(nz + 1);
  highs.check(Highs_getRowsBySet(highs.get(), 1, &row, &rows, &lower, &upper, &count, &start, index.data(),
                                 value.data()),
              "Highs_getRowsBySet");
  for (int k = 0; k < count; ++k)
    if (index[k] == column) return value[k] / (highs.units.of_row(row) * highs.units.column(column));
  // A column without an entry in the row has coefficient zero.
  return 0.0;
}

void set_objective(HighsInstance& highs, std::vector<double> cost, double offset) {
  // Costs grow by the unit that the values shrink by, so the objective value is the same in both
  // units and the offset needs no conversion.
  for (size_t j = 0; j < cost.size(); ++j) cost[j] *= highs.units.column(j);
  if (!cost.empty())
    highs.check(Highs_changeColsCostByRange(highs.get(), 0, static_cast<int>(cost.size()) - 1, cost.data()),
                "Highs_changeColsCostByRange");
  highs.check(Highs_changeObjectiveOffset(highs.get(), offset), "Highs_changeObjectiveOffset");
}

// Appends to `index` and `value` without clearing them. A NaN fails the comparison and is left out
// like an undefined entry.
void defined_entries(const std::vector<double>& x, std::vector<int>& index, std::vector<double>& value) {
  for (size_t j = 0; j < x.size(); ++j)
    if (x[j] < PMR_UNDEFINED) {
      index.push_back(static_cast<int>(j));
      value.push_back(x[j]);
    }
}

namespace {

// The columns as HiGHS holds them, in its units.
ColumnData held_columns(const HighsInstance& highs) {
  void* h = highs.get();
  int n = Highs_getNumCol(h);
  ColumnData d{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  // The call below also delivers the matrix entries; they are read into these buffers and
  // discarded.
  std::vector<double> value(Highs_getNumNz(h) + 1);
  std::vector<int> start(n + 1), index(value.size());
  int got = 0, nz = 0;
  // Without columns the range would be 0 to -1, so the call is skipped and the vectors stay empty.
  if (n > 0)
    highs.check(Highs_getColsByRange(h, 0, n - 1, &got, d.cost.data(), d.lower.data(), d.upper.data(), &nz,
                                     start.data(), index.data(), value.data()),
                "Highs_getColsByRange");
  return d;
}

}  // namespace

// Undoes the conversions of set_objective and change_column_bounds, so what it returns can be
// passed back to them.
ColumnData current_columns(HighsInstance& highs) {
  ColumnData d = held_columns(highs);
  for (size_t j = 0; j < d.cost.size(); ++j) {
    double unit = highs.units.column(j);
    d.cost[j] /= unit;
    d.lower[j] *= unit;
    d.upper[j] *= unit;
  }
  return d;
}

namespace {

// Counts against the columns HiGHS holds now, so a start that lacks values for columns added later
// is partial. A NaN makes it partial too.
bool complete_start(const HighsInstance& highs, const std::vector<double>& x) {
  return static_cast<int>(x.size()) == Highs_getNumCol(highs.get()) &&
         std::all_of(x.begin(), x.end(), [](double v) { return v < PMR_UNDEFINED; });
}

// False for a NaN, which leave_out_of_bounds therefore turns into PMR_UNDEFINED.
bool within_bounds(double v, double lower, double upper, double tolerance) {
  return v >= lower - tolerance && v <= upper + tolerance;
}

// Asks for the type HiGHS holds now; a failed query counts as no. Under set_relaxed the answer is
// no as well, but the relaxed bounds then include 0 themselves.
bool semi_column(const HighsInstance& highs, int j) {
  int type = kHighsVarTypeContinuous;
  return Highs_getColIntegrality(highs.get(), j, &type) == kHighsStatusOk &&
         (type == kHighsVarTypeSemiContinuous || type == kHighsVarTypeSemiInteger);
}

// HiGHS takes a complete start's integral values as they are, outside their
// column's bounds too, and may report the point it completes around them as
// a solution: only a start whose every value keeps its column's domain (a
// semi-continuous or semi-integer column's 0 included) goes whole.
bool keeps_domains(const HighsInstance& highs, const ColumnData& columns, const std::vector<double>& x,
                   double tolerance) {
  // Indexes the columns by x's positions, so x may not be longer than they are; the caller tests
  // complete_start first.
  for (size_t j = 0; j < x.size(); ++j)
    if (!within_bounds(x[j], columns.lower[j], columns.upper[j], tolerance) &&
        !(std::fabs(x[j]) <= tolerance && semi_column(highs, static_cast<int>(j))))
      return false;
  return true;
}

// Any other start goes as a partial one, and HiGHS refuses a whole partial
// start for one value outside its column's bounds by more than its
// feasibility tolerance. Such values (a semi-continuous or semi-integer
// column at 0 whose range excludes 0 among them) become PMR_UNDEFINED, left
// to HiGHS's completion of the start; values within the tolerance are moved
// onto the bound.
void leave_out_of_bounds(const ColumnData& columns, double tolerance, std::vector<double>& x) {
  for (size_t j = 0; j < x.size() && j < columns.lower.size(); ++j) {
    if (x[j] >= PMR_UNDEFINED) continue;
    double lower = columns.lower[j], upper = columns.upper[j];
    // With bounds [0, 5] and tolerance 1e-6, 5.0000004 becomes 5 and 6 becomes PMR_UNDEFINED.
    x[j] = within_bounds(x[j], lower, upper, tolerance) ? std::min(std::max(x[j], lower), upper) : PMR_UNDEFINED;
  }
}

}  // namespace

namespace {

// start_for_highs in HiGHS's units.
void start_in_highs_units(HighsInstance& highs, std::vector<double>& x) {
  ColumnData columns = held_columns(highs);
  double tolerance = 0.0;
  highs.check(Highs_getDoubleOptionValue(highs.get(), "primal_feasibility_tolerance", &tolerance),
              "primal_feasibility_tolerance");
  // The order of the tests matters, as keeps_domains relies on x having one value per column. A
  // start that passes both stays as it is, without being moved onto its bounds.
  if (!complete_start(highs, x) || !keeps_domains(highs, columns, x, tolerance))
    leave_out_of_bounds(columns, tolerance, x);
}

}  // namespace

// The checks need HiGHS's units, so x is converted, filtered and converted back to the model's
// units for the caller.
std::vector<double> start_for_highs(HighsInstance& highs, std::vector<double> x) {
  if (x.empty()) return x;
  highs.units.to_highs(x);
  start_in_highs_units(highs, x);
  // Undefined entries are skipped, since scaling the mark could turn it into an ordinary value.
  for (size_t j = 0; j < x.size(); ++j)
    if (x[j] < PMR_UNDEFINED) x[j] *= highs.units.column(j);
  return x;
}

void set_start(HighsInstance& highs, std::vector<double> x) {
  if (x.empty()) return;
  highs.units.to_highs(x);
  start_in_highs_units(highs, x);
  // A start is a hint: one that HiGHS refuses is lost, and the solve goes on.
  if (complete_start(highs, x)) {
    Highs_setSolution(highs.get(), x.data(), nullptr, nullptr, nullptr);
    return;
  }
  // A partial start goes as pairs: (1, PMR_UNDEFINED, 3) becomes indices 0 and 2 with values 1 and
  // 3. If nothing is defined, HiGHS is not called.
  std::vector<int> index;
  std::vector<double> value;
  defined_entries(x, index, value);
  if (!index.empty())
    Highs_setSparseSolution(highs.get(), static_cast<int>(index.size()), index.data(), value.data());
}

// On false, x is left as it was.
bool feasible_solution(const HighsInstance& highs, int n, std::vector<double>& x) {
  int status = 0;
  if (Highs_getIntInfoValue(highs.get(), "primal_solution_status", &status) != kHighsStatusOk ||
      status != kHighsSolutionStatusFeasible)
    return false;
  // HiGHS writes a value for each of its own columns, which may be more than the n asked for; the
  // buffer has room for the larger count.
  std::vector<double> all(std::max(Highs_getNumCol(highs.get()), n));
  if (Highs_getSolution(highs.get(), all.data(), nullptr, nullptr, nullptr) == kHighsStatusError) return false;
  highs.units.to_model(all);
  x.assign(all.begin(), all.begin() + n);
  return true;
}

}  // namespace pelmora::solve

namespace pelmora::solve {

// The copy stays in HiGHS's units, ready for pass_model_copy, and is not comparable with values
// from current_columns.
HighsModelCopy read_model(HighsInstance& highs) {
  void* h = highs.get();
  HighsModelCopy m;
  m.num_col = Highs_getNumCol(h);
  m.num_row = Highs_getNumRow(h);
  int nz = Highs_getNumNz(h), q_nz = Highs_getHessianNumNz(h), got_col = 0, got_row = 0, got_nz = 0, got_q = 0;
  m.cost.resize(m.num_col);
  m.col_lower.resize(m.num_col);
  m.col_upper.resize(m.num_col);
  m.integrality.resize(m.num_col);
  m.row_lower.resize(m.num_row);
  m.row_upper.resize(m.num_row);
  m.start.resize(m.num_row + 1);
  // The extra element keeps data() valid when there are no entries; the true counts are the last
  // starts, set below.
  m.index.resize(nz + 1);
  m.value.resize(nz + 1);
  m.q_start.resize(m.num_col + 1);
  m.q_index.resize(q_nz + 1);
  m.q_value.resize(q_nz + 1);
  highs.check(Highs_getModel(h, kHighsMatrixFormatRowwise, kHighsHessianFormatTriangular, &got_col, &got_row, &got_nz,
                             &got_q, &m.sense, &m.offset, m.cost.data(), m.col_lower.data(), m.col_upper.data(),
                             m.row_lower.data(), m.row_upper.data(), m.start.data(), m.index.data(), m.value.data(),
                             m.q_start.data(), m.q_index.data(), m.q_value.data(), m.integrality.data()),
              "Highs_getModel");
  // Closes the last row, so that row i spans start[i] to start[i + 1]: three rows of 2 entries
  // give 0, 2, 4, 6. pass_model_copy takes its entry counts from these two ends.
  m.start[m.num_row] = got_nz;
  m.q_start[m.num_col] = got_q;
  return m;
}

// Passes the numbers unconverted, so m must be in HiGHS's units, as read_model returns it. A model
// without Hessian entries passes null for the Hessian arrays.
void pass_model_copy(HighsInstance& highs, const HighsModelCopy& m) {
  int nz = m.start[m.num_row], q_nz = m.q_start[m.num_col];
  highs.check(Highs_passModel(highs.get(), m.num_col, m.num_row, nz, q_nz, kHighsMatrixFormatRowwise,
                              kHighsHessianFormatTriangular, m.sense, m.offset, m.cost.data(), m.col_lower.data(),
                              m.col_upper.data(), m.row_lower.data(), m.row_upper.data(), m.start.data(),
                              m.index.data(), m.value.data(), q_nz > 0 ? m.q_start.data() : nullptr,
                              q_nz > 0 ? m.q_index.data() : nullptr, q_nz > 0 ? m.q_value.data() : nullptr,
                              m.integrality.data()),
              "Highs_passModel");
}

bool mip_run_bound(const HighsInstance& highs, double& bound) {
  void* h = highs.get();
  if (Highs_getDoubleInfoValue(h, "mip_dual_bound", &bound) != kHighsStatusOk) return false;
  int status = 0;
  if (Highs_getIntInfoValue(h, "primal_solution_status", &status) != kHighsStatusOk ||
      status != kHighsSolutionStatusFeasible)
    return true;  // nothing was dropped for a solution
  double objective = Highs_getObjectiveValue(h), rel = 0.0, abs = 0.0, feasibility = 0.0;
  highs.check(Highs_getDoubleOptionValue(h, "mip_rel_gap", &rel), "Highs_getDoubleOptionValue");
  highs.check(Highs_getDoubleOptionValue(h, "mip_abs_gap", &abs), "Highs_getDoubleOptionValue");
  highs.check(Highs_getDoubleOptionValue(h, "mip_feasibility_tolerance", &feasibility), "Highs_getDoubleOptionValue");
  // At objective 0 the relative part vanishes, and the absolute gap and the tolerance still count.
  double dropped = std::max({rel * std::fabs(objective), abs, feasibility});
  int sense = kHighsObjSenseMinimize;
  highs.check(Highs_getObjectiveSense(h, &sense), "Highs_getObjectiveSense");
  // Only ever weakens the bound. Minimising with objective 100 and a relative gap of 0.01 that is
  // the largest of the three, a reported bound of 100 becomes 99, while 95 stays 95; maximising,
  // 100 becomes 101.
  bound = sense == kHighsObjSenseMinimize ? std::min(bound, objective - dropped) : std::max(bound, objective + dropped);
  return true;
}

}  // namespace pelmora::solve
