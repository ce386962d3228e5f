/*
 * Turns the committed model into arrays HiGHS can take and hands them over. Bounds, costs and row
 * sides are copied, while the matrix is borrowed from the ModelData until rows are appended, so
 * that data must stay alive and unchanged as long as the compiled model reads it. Columns and rows
 * only grow at the end: the user's come first, then the reformulation's, then those for
 * semi-continuous columns. The Hessian is built last, when the number of columns is final.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/errors.h"
#include "model/attr_common.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/solver_limits.h"

namespace pelmora::solve {
namespace {

bool has_integer_columns(const Columns& v) {
  for (char t : v.type)
    if (t != 'C') return true;
  return false;
}

// The reformulation's changes to the user's columns, its columns and rows.
void append_reformulation(CompiledModel& c, const ModelData& d, const reformulate::Reformulation& r, bool integer) {
  // The bounds are intersected with [0, 1], not replaced: [-2, 5] becomes [0, 1], but [0.2, 3]
  // becomes [0.2, 1]. This holds in a relaxation too, where only the integer type is left out.
  for (int j : r.binary_columns) {
    c.col_lower[j] = std::max(c.col_lower[j], 0.0);
    c.col_upper[j] = std::min(c.col_upper[j], 1.0);
    if (integer) c.integrality[j] = kHighsVarTypeInteger;
  }
  for (int j : r.replaced_objective) c.cost[j] = 0.0;
  c.offset += r.objective_offset;
  if (integer) c.indicator_big_m = r.indicator_big_m;
  const reformulate::AuxiliaryColumns& ac = r.columns;
  for (int k = 0; k < ac.size(); ++k) {
    c.cost.push_back(ac.obj[k]);
    c.col_lower.push_back(highs_value(ac.lb[k]));
    c.col_upper.push_back(highs_value(ac.ub[k]));
    if (integer) c.integrality.push_back(ac.type[k] == 'B' ? kHighsVarTypeInteger : kHighsVarTypeContinuous);
  }
  c.num_col += ac.size();
  const reformulate::AuxiliaryRows& ar = r.rows;
  // Leaving here keeps the matrix borrowed, so a reformulation that adds only columns costs no
  // copy of it.
  if (ar.size() == 0) return;
  c.own_rows();
  // The closing entry goes and is pushed again after the last new row. With starts {0, 2, 5} and
  // new rows of 1 and 3 terms, the list becomes {0, 2}, then {0, 2, 5, 6}, and is closed as {0, 2,
  // 5, 6, 9}.
  c.row_start.pop_back();  // the reformulation's rows continue the list
  for (int i = 0; i < ar.size(); ++i) {
    c.row_start.push_back(static_cast<int>(c.own_index.size()));
    c.own_index.insert(c.own_index.end(), ar.col.begin() + ar.terms.begin(i), ar.col.begin() + ar.terms.end(i));
    c.own_value.insert(c.own_value.end(), ar.val.begin() + ar.terms.begin(i), ar.val.begin() + ar.terms.end(i));
    char sense = ar.sense[i];
    // A sense other than '<' and '>' gets the right-hand side on both sides, which makes the row
    // an equality.
    c.row_lower.push_back(sense == '<' ? -INFINITY : ar.rhs[i]);
    c.row_upper.push_back(sense == '>' ? INFINITY : ar.rhs[i]);
  }
  if (c.own_index.size() > static_cast<size_t>(INT_MAX))
    fail(PMR_ERROR_EXCEED_2B_NONZEROS, "The constraint matrix has more nonzeros than HiGHS can take");
  c.num_row += ar.size();
  c.row_start.push_back(static_cast<int>(c.own_index.size()));
  c.num_nz = static_cast<int>(c.own_index.size());
  // The insertions may have moved the arrays, so the pointers are taken again.
  c.row_index = c.own_index.data();
  c.row_value = c.own_value.data();
}

// HiGHS's search takes an integer column's bounds as 32-bit integers: with
// a finite one beyond kLargestIntegerBound it may loop without end.
void refuse_wide_integers(const ModelData& d) {
  for (int j = 0; j < d.vars.size(); ++j) {
    // Binary columns need no test, as their bounds are clipped to [0, 1], and type 'S' is not
    // integer. Infinite bounds pass.
    if (d.vars.type[j] != 'I' && d.vars.type[j] != 'N') continue;
    for (double bound : {highs_value(d.vars.lb[j]), highs_value(d.vars.ub[j])})
      if (std::isfinite(bound) && std::fabs(bound) > kLargestIntegerBound)
        fail(PMR_ERROR_NUMERIC, "Bound ", bound, " of integer variable '",
             d.vars.name[j].empty() ? generated_name(Kind::Var, j) : d.vars.name[j],
             "' is too large for the solver (it takes integer bounds up to ", kLargestIntegerBound, " in size)");
  }
}

}  // namespace

CompiledModel compile(const ModelData& d, bool relax, double psd_tolerance, double q_weight,
                      const reformulate::Reformulation* extra, int threads, CheckStop* stop) {
  CompiledModel c;
  const Columns& v = d.vars;
  const Rows& r = d.rows;
  // Tested before the row starts and the number of nonzeros are narrowed to int below.
  if (r.col.size() > static_cast<size_t>(INT_MAX))
    fail(PMR_ERROR_EXCEED_2B_NONZEROS, "The constraint matrix has more nonzeros than HiGHS can take");
  c.num_col = c.model_col = v.size();
  c.num_row = c.model_row = r.size();
  c.sense = d.sense;
  c.offset = d.obj_constant;
  c.cost = v.obj;
  c.col_lower.resize(c.num_col);
  c.col_upper.resize(c.num_col);
  if (extra && extra->empty()) extra = nullptr;
  // Semi-continuous columns count as integer here, since has_integer_columns looks for any type
  // but 'C'. The integrality array is filled only in this case, because is_mip() takes a non-empty
  // one as the sign of a mixed-integer model.
  bool integer = !relax && (has_integer_columns(v) || (extra && extra->adds_integers()));
  if (integer) c.integrality.assign(c.num_col, kHighsVarTypeContinuous);
  for (int j = 0; j < c.num_col; ++j) {
    double lo = highs_value(v.lb[j]), up = highs_value(v.ub[j]);
    switch (v.type[j]) {
      case 'B':
        lo = std::max(lo, 0.0);
        up = std::min(up, 1.0);
        [[fallthrough]];
      case 'I':
        if (integer) c.integrality[j] = kHighsVarTypeInteger;
        break;
      case 'S':
      case 'N':
        // Without `relax` a column of type 'S' or 'N' makes `integer` true, so the other branch is
        // reached in relaxations only. There [2, 5] widens to [0, 5] and [-5, -2] to [-5, 0].
        if (integer) {
          c.integrality[j] = v.type[j] == 'S' ? kHighsVarTypeSemiContinuous : kHighsVarTypeSemiInteger;
        } else {  // the relaxation of x in {0} u [lo, up]
          lo = std::min(lo, 0.0);
          up = std::max(up, 0.0);
        }
        break;
    }
    c.col_lower[j] = lo;
    c.col_upper[j] = up;
  }
  c.row_lower.resize(c.num_row);
  c.row_upper.resize(c.num_row);
  c.row_start.resize(c.num_row + 1);
  for (int i = 0; i < c.num_row; ++i) {
    c.row_lower[i] = highs_value(r.lo[i]);
    c.row_upper[i] = highs_value(r.hi[i]);
    c.row_start[i] = static_cast<int>(r.offsets.start[i]);
  }
  c.row_start[c.num_row] = static_cast<int>(r.offsets.entries());
  c.num_nz = static_cast<int>(r.col.size());
  // These point into `d`; own_rows() replaces them by copies before a row is appended.
  c.row_index = r.col.data();
  c.row_value = r.val.data();
  if (extra) append_reformulation(c, d, *extra, integer);
  // Recorded before the switches of semi-continuous columns are added, so that it marks where the
  // reformulation's columns end.
  c.reformulated_col = c.num_col;
  if (integer) {
    refuse_wide_integers(d);
    state_semi_columns(c, d);
  }
  c.give_rows_a_column();
  if (!d.qobj_val.empty() && q_weight != 0.0) {
    c.hessian = lower_hessian(c.num_col, d.qobj_row, d.qobj_col, d.qobj_val);
    // The weight is applied before the convexity test, so `psd_tolerance` is measured against the
    // weighted matrix.
    if (q_weight != 1.0)
      for (double& q : c.hessian.value) q *= q_weight;
    // Besides its answer, the test fills in hessian_definite. A stop asked for on the way leaves
    // compile() as a CheckStopped exception, without a model.
    if (!is_convex(c.hessian, c.num_col, c.sense, psd_tolerance, threads, &c.hessian_definite, stop))
      fail(PMR_ERROR_Q_NOT_PSD, c.sense > 0 ? "Objective Q matrix is not positive semi-definite (minimization)"
                                            : "Objective Q matrix is not negative semi-definite (maximization)");
  }
  return c;
}

bool CompiledModel::has_semi_columns() const {
  return std::any_of(integrality.begin(), integrality.end(), [](int t) {
    return t == kHighsVarTypeSemiContinuous || t == kHighsVarTypeSemiInteger;
  });
}

// With a tolerance of 1e-6, an empty row with upper side -5e-7 gets 0 and holds, while one with
// -1e-3 keeps its side and stays violated. Only the compiled sides change, not the user's data.
void CompiledModel::hold_constant_rows(double tolerance) {
  for (int i = 0; i < num_row; ++i) {
    bool has_terms = false;
    // Stored zeros do not count as terms: a row made up of them is constant as well.
    for (int k = row_start[i]; k < row_start[i + 1]; ++k) has_terms = has_terms || row_value[k] != 0.0;
    if (has_terms) continue;
    if (row_upper[i] < 0.0 && row_upper[i] >= -tolerance) row_upper[i] = 0.0;
    if (row_lower[i] > 0.0 && row_lower[i] <= tolerance) row_lower[i] = 0.0;
  }
}

void CompiledModel::give_rows_a_column() {
  // The column has cost 0 and enters no row, so it changes neither the objective nor a row's
  // activity.
  if (num_col == 0 && num_row > 0) add_column(0.0, 0.0, 0.0);
}

void CompiledModel::own_rows() {
  // Once the rows are owned, assigning a vector from its own elements would be invalid, hence the
  // early return. With no nonzeros the pointers may be equal by chance, but then the copy is empty
  // and harmless.
  if (row_index == own_index.data() && num_nz > 0) return;
  own_index.assign(row_index, row_index + num_nz);
  own_value.assign(row_value, row_value + num_nz);
  row_index = own_index.data();
  row_value = own_value.data();
}

int CompiledModel::add_column(double column_cost, double lower, double upper) {
  cost.push_back(column_cost);
  col_lower.push_back(lower);
  col_upper.push_back(upper);
  // The types must stay as many as the columns in a mixed-integer model; in a continuous one the
  // array has to stay empty, or is_mip() would turn true.
  if (is_mip()) integrality.push_back(kHighsVarTypeContinuous);
  return num_col++;
}

// Returns the new row's index. The last entry of row_start is already where the new row begins, so
// only its end is added: {0, 2, 5} and a row of 3 terms give {0, 2, 5, 8}.
int CompiledModel::add_row(const std::vector<int>& index, const std::vector<double>& value, double lower,
                           double upper) {
  own_rows();
  own_index.insert(own_index.end(), index.begin(), index.end());
  own_value.insert(own_value.end(), value.begin(), value.end());
  if (own_index.size() > static_cast<size_t>(INT_MAX))
    fail(PMR_ERROR_EXCEED_2B_NONZEROS, "The constraint matrix has more nonzeros than HiGHS can take");
  num_nz = static_cast<int>(own_index.size());
  row_start.push_back(num_nz);
  row_lower.push_back(lower);
  row_upper.push_back(upper);
  row_index = own_index.data();
  row_value = own_value.data();
  return num_row++;
}

void pass_model(const CompiledModel& c, HighsInstance& highs, bool with_hessian) {
  // An empty array still goes to HiGHS as a valid pointer, never as null.
  static const int kNoIndex = 0;
  static const double kNoValue = 0.0;
  auto ints = [](const std::vector<int>& a) { return a.empty() ? &kNoIndex : a.data(); };
  auto dbls = [](const std::vector<double>& a) { return a.empty() ? &kNoValue : a.data(); };
  check_solver_limits(c, highs);
  static const HessianLower kNoHessian;
  const HessianLower& q = with_hessian ? c.hessian : kNoHessian;
  bool quadratic = q.nonzeros() > 0;
  // In the units HiGHS is to hold the model in (solve/highs_units.h): copies.
  const HighsUnits& u = highs.units;
  std::vector<double> cost, col_lower, col_upper, row_lower, row_upper, value;
  const double* row_value = c.row_value;
  // A column's value in HiGHS is the user's divided by its unit, so its bounds are divided and its
  // cost and coefficients multiplied; a row's factor multiplies its sides and coefficients. With
  // unit 4 and row factor 0.5, cost 3, bounds [0, 8] and the row 2x <= 10 become cost 12, bounds
  // [0, 2] and 4x' <= 5: x = 5 and x' = 1.25 both meet the row exactly.
  if (u.active()) {
    cost = c.cost;
    col_lower = c.col_lower;
    col_upper = c.col_upper;
    for (int j = 0; j < c.num_col; ++j) {
      cost[j] *= u.column(j);
      col_lower[j] /= u.column(j);
      col_upper[j] /= u.column(j);
    }
    row_lower = c.row_lower;
    row_upper = c.row_upper;
    value.assign(c.row_value, c.row_value + c.num_nz);
    for (int i = 0; i < c.num_row; ++i) {
      row_lower[i] *= u.of_row(i);
      row_upper[i] *= u.of_row(i);
      for (int e = c.row_start[i]; e < c.row_start[i + 1]; ++e) value[e] *= u.column(c.row_index[e]) * u.of_row(i);
    }
    row_value = value.data();
  }
  // The scaled copies are filled only when units are active; otherwise the compiled arrays go to
  // HiGHS directly.
  auto own_or = [&](const std::vector<double>& scaled, const std::vector<double>& given) {
    return dbls(u.active() ? scaled : given);
  };
  // Null Hessian arrays stand for a linear objective and null integrality for a continuous model.
  int status = Highs_passModel(
      highs.get(), c.num_col, c.num_row, c.num_nz, q.nonzeros(), kHighsMatrixFormatRowwise,
      kHighsHessianFormatTriangular, c.sense > 0 ? kHighsObjSenseMinimize : kHighsObjSenseMaximize, c.offset,
      own_or(cost, c.cost), own_or(col_lower, c.col_lower), own_or(col_upper, c.col_upper),
      own_or(row_lower, c.row_lower), own_or(row_upper, c.row_upper), ints(c.row_start),
      c.num_nz ? c.row_index : &kNoIndex, c.num_nz ? row_value : &kNoValue, quadratic ? q.start.data() : nullptr,
      quadratic ? q.index.data() : nullptr, quadratic ? q.value.data() : nullptr,
      c.is_mip() ? c.integrality.data() : nullptr);
  highs.check(status, "Highs_passModel");
}

}  // namespace pelmora::solve
