/*
 * Recomputes row activities and quadratic slacks from the point being reported instead of reading
 * them from HiGHS; the two functions keep no state between them.
 */
#include "solve/quadratic_results.h"

#include <algorithm>

#include "attrs/attr_table.h"
#include "solve/evaluate.h"
#include "solve/outer_loop.h"

namespace pelmora::solve {

// Grows col_value where needed but never shrinks it; row_value is written by index, so it must
// already hold an entry per user row. Both stay untouched on false.
bool load_approximation_point(const LevelOutcome& last, const ModelData& d, std::vector<double>& col_value,
                              std::vector<double>& row_value) {
  const std::vector<double>& x = last.approximation.x;
  if (x.empty()) return false;
  if (col_value.size() < x.size()) col_value.resize(x.size());
  std::copy(x.begin(), x.end(), col_value.begin());
  for (int i = 0; i < d.rows.size(); ++i) row_value[i] = row_activity(d.rows, i, x.data());
  return true;
}

// Slack is rhs minus activity: rhs 10 with activity 7 gives 3. Multipliers also need s.outer, and
// take col_value because row_dual belongs to that point, not to x.
void add_quadratic_results(Solution& sol, const Session& s, const std::vector<double>& x,
                           const std::vector<double>& col_value, const std::vector<double>* row_dual) {
  const QuadRows& q = s.data.qconstrs;
  if (q.size() == 0) return;
  std::vector<double> slack(q.size());
  for (int i = 0; i < q.size(); ++i) slack[i] = q.rhs[i] - qconstr_activity(q, i, x.data());
  sol.element_number[A_QCSlack] = std::move(slack);
  if (row_dual && s.outer) sol.element_number[A_QCPi] = s.outer->multipliers(col_value.data(), *row_dual);
}

}  // namespace pelmora::solve
