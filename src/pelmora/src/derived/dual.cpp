// The dual of a linear program. For the primal  min (or max) c'x + c0  over
// rows lo <= Ax <= hi and bounds l <= x <= u, the dual has one variable per
// finite row side and per finite bound, and one equality per primal column j:
//   sum_i a_ij y_i + z_j + w_j = c_j,
// optimised in the other sense with the objective  sum of side * variable
// plus c0. A variable of a lower side (>= row side or lower bound) is >= 0
// when the primal minimises and <= 0 when it maximises, one of an upper side
// the opposite; an equality row has one free variable. So the dual's values
// equal the primal's Pi (row variables) and RC (bound variables), and the
// optimal values of both are the same.
#include <cmath>

#include "derived/derived.h"

namespace pelmora::derived {
namespace {

bool finite(double v) { return v > -PMR_INFINITY && v < PMR_INFINITY; }

void refuse(const char* what) { fail(PMR_ERROR_NOT_SUPPORTED, "Dualizing models with ", what, " is not supported"); }

void check_linear_program(const ModelData& d) {
  if (has_integer_columns(d.vars)) refuse("integer or semi-continuous variables");
  if (!d.qobj_val.empty()) refuse("a quadratic objective");
  if (d.qconstrs.size() > 0) refuse("quadratic constraints");
  if (d.sos.size() > 0) refuse("SOS constraints");
  if (d.gen.size() > 0) refuse("general constraints");
  if (d.pwl.count > 0) refuse("piecewise-linear objectives");
  if (d.objectives.size() > 1) refuse("multiple objectives");
  if (!d.scenarios.empty()) refuse("multiple scenarios");
}

// The dual variables, appended in order: those of the rows first, then those
// of the bounds.
class DualColumns {
 public:
  explicit DualColumns(int primal_sense) : sense_(primal_sense) {}
  Columns columns;

  // A variable of a lower side (lower = true), an upper side, or an
  // equality (free); returns its index.
  int add(double side, bool lower, bool equality, std::string name) {
    double lb = -PMR_INFINITY, ub = PMR_INFINITY;
    if (!equality) {
      bool nonnegative = lower == (sense_ > 0);
      (nonnegative ? lb : ub) = 0.0;
    }
    columns.obj.push_back(side);
    columns.lb.push_back(lb);
    columns.ub.push_back(ub);
    columns.type.push_back('C');
    columns.name.push_back(std::move(name));
    return columns.size() - 1;
  }

 private:
  int sense_;
};

}  // namespace

ModelData dual(const ModelData& p) {
  check_linear_program(p);
  const Columns& v = p.vars;
  const Rows& r = p.rows;
  int n = v.size(), m = r.size();
  DualColumns duals(p.sense);

  // Row variables: the first and last dual variable of each row ([first, end)).
  std::vector<int> first(m + 1);
  for (int i = 0; i < m; ++i) {
    first[i] = duals.columns.size();
    std::string name = element_name(r.name[i], "R", i);
    bool two_sides = r.sense[i] != '=' && finite(r.lo[i]) && finite(r.hi[i]);
    if (r.sense[i] == '=') {
      duals.add(r.hi[i], false, true, name);
    } else {
      if (finite(r.lo[i])) duals.add(r.lo[i], true, false, two_sides ? name + "_lo" : name);
      if (finite(r.hi[i])) duals.add(r.hi[i], false, false, two_sides ? name + "_hi" : name);
    }
  }
  first[m] = duals.columns.size();

  // Bound variables, and the entries of each dual row (primal column) counted.
  std::vector<int> lower(n, -1), upper(n, -1);
  std::vector<size_t> count(n + 1, 0);
  for (int j = 0; j < n; ++j) {
    std::string name = element_name(v.name[j], "C", j);
    if (finite(v.lb[j])) lower[j] = duals.add(v.lb[j], true, false, name + "_lb");
    if (finite(v.ub[j])) upper[j] = duals.add(v.ub[j], false, false, name + "_ub");
    count[j + 1] = (lower[j] >= 0) + (upper[j] >= 0);
  }
  for (int i = 0; i < m; ++i)
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e) count[r.col[e] + 1] += first[i + 1] - first[i];

  // The dual rows: A' over the row variables, then the bound variables.
  ModelData d;
  d.name = p.name;
  d.sense = -p.sense;
  d.obj_constant = p.obj_constant;
  Rows& out = d.rows;
  for (int j = 0; j < n; ++j) count[j + 1] += count[j];
  out.col.resize(count[n]);
  out.val.resize(count[n]);
  std::vector<size_t> fill(count.begin(), count.end() - 1);
  for (int i = 0; i < m; ++i)
    for (size_t e = r.offsets.begin(i); e < r.offsets.end(i); ++e)
      for (int y = first[i]; y < first[i + 1]; ++y) {
        size_t at = fill[r.col[e]]++;
        out.col[at] = y;
        out.val[at] = r.val[e];
      }
  for (int j = 0; j < n; ++j) {
    for (int z : {lower[j], upper[j]}) {
      if (z < 0) continue;
      size_t at = fill[j]++;
      out.col[at] = z;
      out.val[at] = 1.0;
    }
    out.offsets.close_list(count[j + 1]);
    out.sense.push_back('=');
    out.lo.push_back(v.obj[j]);
    out.hi.push_back(v.obj[j]);
    out.name.push_back(element_name(v.name[j], "C", j));
    out.slack.push_back(-1);
  }
  d.vars = std::move(duals.columns);
  return d;
}

}  // namespace pelmora::derived
