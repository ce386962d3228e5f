#include "solve/ranging.h"

#include <algorithm>

#include "pelmora_c.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"

namespace pelmora::solve {
namespace {

double user_value(double v) {
  if (v >= 1e100) return PMR_INFINITY;
  if (v <= -1e100) return -PMR_INFINITY;
  return v == 0.0 ? 0.0 : v;  // no negative zero
}

// HiGHS's ranging of one kind (costs, column bounds or row bounds): the
// lower and upper end for each column or row.
struct Ends {
  std::vector<double> up, down;
  explicit Ends(int size) : up(size), down(size) {}
};

struct Basis {
  std::vector<int> cols, rows;
  std::vector<double> x, col_dual, activity, row_dual;
};

// The range of a column's bound: `at` tells whether the column is nonbasic
// at this bound; the other bound (`other`) limits how far it moves towards it.
void bound_range(bool at, double value, double down, double up, double other, bool is_lower, double& low,
                 double& high) {
  if (!at) {  // inactive: it may move up to the value from its side
    low = is_lower ? -PMR_INFINITY : value;
    high = is_lower ? value : PMR_INFINITY;
    return;
  }
  low = user_value(down);
  high = user_value(up);
  if (is_lower) high = std::min(high, user_value(other));
  else low = std::max(low, user_value(other));
}

}  // namespace

bool sensitivity_ranges(HighsInstance& highs, const ModelData& d, SensitivityRanges& out) {
  void* h = highs.get();
  int num_col = Highs_getNumCol(h), num_row = Highs_getNumRow(h);
  int n = d.vars.size(), m = d.rows.size();
  if (num_col < n || num_row < m) return false;
  Ends cost(num_col), bound(num_col), row(num_row);
  if (Highs_getRanging(h, cost.up.data(), nullptr, nullptr, nullptr, cost.down.data(), nullptr, nullptr, nullptr,
                       bound.up.data(), nullptr, nullptr, nullptr, bound.down.data(), nullptr, nullptr, nullptr,
                       row.up.data(), nullptr, nullptr, nullptr, row.down.data(), nullptr, nullptr,
                       nullptr) != kHighsStatusOk)
    return false;
  Basis b{std::vector<int>(num_col), std::vector<int>(num_row), std::vector<double>(num_col),
          std::vector<double>(num_col), std::vector<double>(num_row), std::vector<double>(num_row)};
  if (Highs_getBasis(h, b.cols.data(), b.rows.data()) != kHighsStatusOk ||
      Highs_getSolution(h, b.x.data(), b.col_dual.data(), b.activity.data(), b.row_dual.data()) != kHighsStatusOk)
    return false;

  const Columns& v = d.vars;
  out = SensitivityRanges();
  out.obj_low.resize(n);
  out.obj_up.resize(n);
  out.lb_low.resize(n);
  out.lb_up.resize(n);
  out.ub_low.resize(n);
  out.ub_up.resize(n);
  for (int j = 0; j < n; ++j) {
    out.obj_low[j] = user_value(cost.down[j]);
    out.obj_up[j] = user_value(cost.up[j]);
    int s = b.cols[j];
    bound_range(s == kHighsBasisStatusLower, b.x[j], bound.down[j], bound.up[j], v.ub[j], true, out.lb_low[j],
                out.lb_up[j]);
    bound_range(s == kHighsBasisStatusUpper, b.x[j], bound.down[j], bound.up[j], v.lb[j], false, out.ub_low[j],
                out.ub_up[j]);
  }

  // The right-hand side is the upper bound of '<' and '=' rows, the lower one
  // of '>' rows; an equality row moves as one.
  const Rows& r = d.rows;
  out.rhs_low.resize(m);
  out.rhs_up.resize(m);
  for (int i = 0; i < m; ++i) {
    int s = b.rows[i];
    char sense = r.sense[i];
    double rhs = r.rhs(i);
    bool nonbasic = s == kHighsBasisStatusLower || s == kHighsBasisStatusUpper;
    if (sense == '=') {
      out.rhs_low[i] = nonbasic ? user_value(row.down[i]) : rhs;
      out.rhs_up[i] = nonbasic ? user_value(row.up[i]) : rhs;
      continue;
    }
    bool upper_side = sense == '<';
    bool at = upper_side ? s == kHighsBasisStatusUpper : s == kHighsBasisStatusLower;
    bound_range(at, b.activity[i], row.down[i], row.up[i], upper_side ? r.lo[i] : r.hi[i], !upper_side,
                out.rhs_low[i], out.rhs_up[i]);
  }
  return true;
}

}  // namespace pelmora::solve
