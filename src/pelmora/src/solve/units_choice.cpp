// Which units a MIP goes to HiGHS in (solve/highs_units.h).
//
// A column's size is the least of what sizes it: its finite bounds, in each
// of its rows the side or the largest term of an integer column beside it
// (its bound, or 1: a big-M) over its coefficient, and then the largest term
// of the other continuous columns so sized beside it. The least, as a unit
// beyond a column's values leaves them below HiGHS's tolerances (a
// semi-continuous column within [2, 1e14] in rows of sides below 1e6, or a
// feasibility relaxation's violation within a big-M of 1e9 beside a column
// within [-2, 2], kept at 0), while values a million times their unit are
// still held to them. A column's unit is the power of 2 nearest its size (its
// costs times it below kLargestCost); a row's brings its largest
// coefficient, its columns' units taken, within [1, 2).
#include <algorithm>
#include <cmath>

#include "model/store.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/highs_units.h"
#include "solve/proofs.h"

namespace pelmora::solve {
namespace {

// A scaled column's costs stay below this (HiGHS takes 1e20 as infinite).
constexpr double kLargestCost = 1e15;

double finite_size(double v) { return std::isfinite(v) && std::fabs(v) < 1e100 ? std::fabs(v) : 0.0; }

// The compiled model and a form of the model HiGHS holds, read alike.
struct CompiledRows {
  const CompiledModel& m;
  int cols() const { return m.num_col; }
  int rows() const { return m.num_row; }
  int type(int j) const { return m.integrality[j]; }
  double lower(int j) const { return m.col_lower[j]; }
  double upper(int j) const { return m.col_upper[j]; }
  double cost(int j) const { return m.cost[j]; }
  double row_lower(int i) const { return m.row_lower[i]; }
  double row_upper(int i) const { return m.row_upper[i]; }
  int begin(int i) const { return m.row_start[i]; }
  int end(int i) const { return m.row_start[i + 1]; }
  int index(int e) const { return m.row_index[e]; }
  double value(int e) const { return m.row_value[e]; }
};

struct FormRows {
  const LinearForm& m;
  int cols() const { return m.num_col(); }
  int rows() const { return m.num_row(); }
  int type(int j) const { return m.integrality.empty() ? kHighsVarTypeContinuous : m.integrality[j]; }
  double lower(int j) const { return m.col_lower[j]; }
  double upper(int j) const { return m.col_upper[j]; }
  double cost(int j) const { return m.cost[j]; }
  double row_lower(int i) const { return m.row_lower[i]; }
  double row_upper(int i) const { return m.row_upper[i]; }
  int begin(int i) const { return static_cast<int>(m.row_start[i]); }
  int end(int i) const { return static_cast<int>(m.row_start[i + 1]); }
  int index(int e) const { return m.index[e]; }
  double value(int e) const { return m.value[e]; }
};

// A column whose bound the solve raises (solve/semi_bounds.h) takes values
// from its range's near end to 1e14: no size found as above suits it. It
// keeps the model's unit, and so does every continuous column that a row
// links it to, directly or through others (the rows between them keep
// their terms' proportions). Returns the columns so held.
template <class Rows>
std::vector<int> hold_beside_open_ends(const Rows& m, const std::vector<SemiSwitch>& switches,
                                       std::vector<char>& moves) {
  std::vector<int> held, todo;
  for (const SemiSwitch& w : switches)
    if (w.open && w.column < m.cols() && moves[w.column]) {
      moves[w.column] = 0;
      todo.push_back(w.column);
    }
  if (todo.empty()) return held;
  std::vector<std::vector<int>> rows_of(m.cols());
  for (int i = 0; i < m.rows(); ++i)
    for (int e = m.begin(i); e < m.end(i); ++e) rows_of[m.index(e)].push_back(i);
  std::vector<char> seen(m.rows(), 0);
  while (!todo.empty()) {
    int j = todo.back();
    todo.pop_back();
    held.push_back(j);
    for (int i : rows_of[j]) {
      if (seen[i]) continue;
      seen[i] = 1;
      for (int e = m.begin(i); e < m.end(i); ++e) {
        int k = m.index(e);
        if (!moves[k]) continue;
        moves[k] = 0;
        todo.push_back(k);
      }
    }
  }
  return held;
}

template <class Rows>
std::vector<double> column_sizes(const Rows& m, const std::vector<char>& moves) {
  int n = m.cols();
  std::vector<double> bound(n, 0.0), size(n, INFINITY);
  auto sized = [&](int j, double value) {
    if (value > 0.0 && std::isfinite(value)) size[j] = std::min(size[j], value);
  };
  for (int j = 0; j < n; ++j) {
    bound[j] = std::max(finite_size(m.lower(j)), finite_size(m.upper(j)));
    if (!moves[j]) continue;
    sized(j, finite_size(m.lower(j)));
    sized(j, finite_size(m.upper(j)));
  }
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<double> known = size;
    for (int i = 0; i < m.rows(); ++i) {
      // The row's size beside a column: its side and its largest term of an
      // integer column (its bound, or 1), then of another continuous column
      // sized so far (the two largest, so that a column's own is left out).
      double side = pass == 0 ? std::max(finite_size(m.row_lower(i)), finite_size(m.row_upper(i))) : 0.0;
      double first = 0.0, second = 0.0;
      int first_column = -1;
      for (int e = m.begin(i); e < m.end(i); ++e) {
        int k = m.index(e);
        bool integer = m.type(k) != kHighsVarTypeContinuous;
        double beside = pass == 0 ? std::max(bound[k], 1.0) : known[k];
        if (!(pass == 0 ? integer : moves[k] != 0) || !std::isfinite(beside)) continue;
        double term = std::fabs(m.value(e)) * beside;
        if (term > first) {
          second = first;
          first = term;
          first_column = k;
        } else {
          second = std::max(second, term);
        }
      }
      for (int e = m.begin(i); e < m.end(i); ++e) {
        int j = m.index(e);
        double a = std::fabs(m.value(e));
        if (moves[j] && a > 0.0) sized(j, std::max(side, j == first_column ? second : first) / a);
      }
    }
  }
  return size;
}

// The largest size of a column's cost among the model's objectives.
template <class Rows>
double largest_cost(const Rows& m, const ModelData& d, int j) {
  double cost = std::fabs(m.cost(j));
  for (const std::vector<double>& k : d.objn_coef)
    if (static_cast<size_t>(j) < k.size()) cost = std::max(cost, std::fabs(k[j]));
  if (j < d.vars.size()) cost = std::max(cost, std::fabs(d.vars.obj[j]));
  return cost;
}

// The units for sizes `size` of the columns that move (none where `force`
// is false and no size reaches kLargeValue).
template <class Rows>
HighsUnits units_of(const Rows& m, const ModelData& d, const std::vector<char>& moves,
                    const std::vector<double>& size, bool force) {
  HighsUnits u;
  int n = m.cols();
  double largest = 0.0;
  for (int j = 0; j < n; ++j)
    if (moves[j] && std::isfinite(size[j])) largest = std::max(largest, size[j]);
  if (!force && largest < kLargeValue) return u;
  u.col.assign(n, 1.0);
  for (int j = 0; j < n; ++j) {
    if (!moves[j] || !(size[j] > 1.0) || !std::isfinite(size[j])) continue;
    double power = std::round(std::log2(size[j]));
    double cost = largest_cost(m, d, j);
    if (cost > 0.0) power = std::min(power, std::floor(std::log2(kLargestCost / cost)));
    if (power > 0.0) u.col[j] = std::exp2(power);
  }
  u.row.assign(m.rows(), 1.0);
  for (int i = 0; i < m.rows(); ++i) {
    double most = 0.0, least = INFINITY;
    bool scaled = false;
    for (int e = m.begin(i); e < m.end(i); ++e) {
      double a = std::fabs(m.value(e)) * u.col[m.index(e)];
      scaled = scaled || u.col[m.index(e)] != 1.0;
      if (a == 0.0) continue;
      most = std::max(most, a);
      least = std::min(least, a);
    }
    if (scaled) u.row[i] = row_unit(most, least);
  }
  double cost = 0.0;
  for (int j = 0; j < n; ++j) cost = std::max(cost, largest_cost(m, d, j) * u.col[j]);
  if (cost > 0.0) u.objective_row = std::exp2(-std::floor(std::log2(cost)));
  if (std::all_of(u.col.begin(), u.col.end(), [](double v) { return v == 1.0; })) return HighsUnits();
  return u;
}

template <class Rows>
std::vector<char> plain_columns(const Rows& m) {
  std::vector<char> moves(m.cols(), 0);
  for (int j = 0; j < m.cols(); ++j) moves[j] = m.type(j) == kHighsVarTypeContinuous;
  return moves;
}

}  // namespace

HighsUnits choose_units(const CompiledModel& c, const ModelData& d) {
  if (!c.is_mip() || c.is_qp()) return HighsUnits();
  CompiledRows m{c};
  std::vector<char> moves = plain_columns(m);
  hold_beside_open_ends(m, c.switches, moves);
  return units_of(m, d, moves, column_sizes(m, moves), false);
}

HighsUnits better_units(const HighsInstance& highs, const LinearForm& f, const CompiledModel& c, const ModelData& d,
                        const std::vector<double>* reference) {
  if (!c.is_mip() || c.is_qp()) return HighsUnits();
  FormRows m{f};
  std::vector<char> moves = plain_columns(m);
  std::vector<int> held = hold_beside_open_ends(m, c.switches, moves);
  std::vector<double> size = column_sizes(m, moves);
  // The model is solved again around the best point found: a column there
  // beyond its size (a semi-continuous column's near end) or held above
  // has its value there for its size.
  for (size_t j = 0; reference && j < reference->size() && j < size.size(); ++j) {
    double value = std::fabs((*reference)[j]);
    bool held_here = std::find(held.begin(), held.end(), static_cast<int>(j)) != held.end();
    if (!(value > 1.0) || (!moves[j] && !held_here) || (moves[j] && !(value > size[j]))) continue;
    moves[j] = 1;
    size[j] = value;
  }
  HighsUnits u = units_of(m, d, moves, size, true);
  if (!u.active() || (u.col == highs.units.col && u.row == highs.units.row)) return HighsUnits();
  return u;
}

}  // namespace pelmora::solve
