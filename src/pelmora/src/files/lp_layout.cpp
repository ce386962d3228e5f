/*
 * Replays the order in which an LP file mentions variables, to tell whether a reader that creates
 * them at first mention would number them as the model does. keeps_variable_order walks the data
 * section by section, and one FirstAppearance carries the state through the whole walk, which ends
 * at the first variable out of turn. The walk has to follow the writer's order of sections and
 * terms, so a change to either must be made in both.
 */
#include "files/lp_layout.h"

#include "files/quadratic_terms.h"
#include "files/written_names.h"

namespace pelmora::files::lp {
namespace {

// Follows the variables in the order the writer mentions them.
class FirstAppearance {
 public:
  explicit FirstAppearance(int n) : seen_(n, 0) {}
  // False once a variable appears before one of a lower index.
  bool see(int j) {
    if (seen_[j]) return true;
    seen_[j] = 1;
    // As long as the result is true, the variables seen are exactly 0 to next_ - 1. Mentions 0, 1,
    // 0, 2 pass; 0, 2 fails at 2, where 1 was due. next_ advances on a mismatch too, so the object
    // is of no use after a false.
    return j == next_++;
  }
  bool see_list(const std::vector<int>& cols, size_t begin, size_t end) {
    for (size_t e = begin; e < end; ++e)
      if (!see(cols[e])) return false;
    return true;
  }
  bool see_terms(const QuadraticTerms& q) {
    for (size_t k = 0; k < q.size(); ++k)
      if (!see(q.row[k]) || !see(q.col[k])) return false;
    return true;
  }
  // False when some variable is mentioned nowhere, such as a continuous one with default bounds
  // and no term: the file would lose it.
  bool complete() const { return next_ == static_cast<int>(seen_.size()); }

 private:
  std::vector<char> seen_;
  int next_ = 0;
};

// The order within one statement depends on the type: var1 comes before the listed variables or,
// for ABS, before var2, while a function constraint names its result var2 before its argument
// var1.
bool general_constraint_order(FirstAppearance& order, const GeneralConstraints& g, int k) {
  int type = g.type[k];
  if (type == PMR_GENCONSTR_INDICATOR || type == PMR_GENCONSTR_MAX || type == PMR_GENCONSTR_MIN ||
      type == PMR_GENCONSTR_AND || type == PMR_GENCONSTR_OR || type == PMR_GENCONSTR_NORM)
    return order.see(g.var1[k]) && order.see_list(g.col, g.entries.begin(k), g.entries.end(k));
  if (type == PMR_GENCONSTR_ABS) return order.see(g.var1[k]) && order.see(g.var2[k]);
  return order.see(g.var2[k]) && order.see(g.var1[k]);  // y = f(x)
}

// Within a scenario, all changed lower bounds come before the upper bounds, and those before the
// objective; undefined entries are unchanged values and mention nothing.
bool scenario_order(FirstAppearance& order, const ModelData& d) {
  for (const Scenario& s : d.scenarios)
    for (const std::vector<double>* values : {&s.lb, &s.ub, &s.obj})
      for (size_t j = 0; j < values->size(); ++j)
        if ((*values)[j] != PMR_UNDEFINED && !order.see(static_cast<int>(j))) return false;
  return true;
}

}  // namespace

bool has_bounds_line(char type, double lb, double ub) {
  // A binary fixed at [1, 1] needs a line, and so does a free variable, as its lower bound is not
  // 0.
  if (type == 'B') return lb != 0.0 || ub != 1.0;
  return lb != 0.0 || ub < PMR_INFINITY;
}

bool keeps_variable_order(const ModelData& d, bool indicators_in_constraints) {
  const Columns& v = d.vars;
  FirstAppearance order(v.size());
  QuadraticTerms q;
  for (int j = 0; j < v.size(); ++j)
    if (v.obj[j] != 0.0 && !order.see(j)) return false;
  join_mirrors(d.qobj_row.data(), d.qobj_col.data(), d.qobj_val.data(), d.qobj_val.size(), q);
  if (!order.see_terms(q)) return false;
  for (int i = 0; i < d.rows.size(); ++i)
    if (!order.see_list(d.rows.col, d.rows.offsets.begin(i), d.rows.offsets.end(i))) return false;
  const QuadRows& qc = d.qconstrs;
  for (int k = 0; k < qc.size(); ++k) {
    if (!order.see_list(qc.lin_col, qc.lin.begin(k), qc.lin.end(k))) return false;
    size_t b = qc.quad.begin(k);
    join_mirrors(qc.qrow.data() + b, qc.qcol.data() + b, qc.qval.data() + b, qc.quad.size(k), q);
    if (!order.see_terms(q)) return false;
  }
  const GeneralConstraints& g = d.gen;
  // Indicators are visited either here or with the other general constraints further down, never
  // in both places.
  if (indicators_in_constraints)
    for (int k = 0; k < g.size(); ++k)
      if (g.type[k] == PMR_GENCONSTR_INDICATOR && !general_constraint_order(order, g, k)) return false;
  for (int j = 0; j < v.size(); ++j)
    if (has_bounds_line(v.type[j], v.lb[j], v.ub[j]) && !order.see(j)) return false;
  // The sections form the outer loop: if binary 0 and integer 1 have not appeared before, Generals
  // mentions 1 first and the order fails. The second listing of a semi-integer variable does no
  // harm, as it has been seen by then.
  for (const TypeList& list : kTypeLists)
    for (int j = 0; j < v.size(); ++j)
      if (in_type_list(list, v.type[j]) && !order.see(j)) return false;
  if (!order.see_list(d.sos.col, 0, d.sos.col.size())) return false;
  for (int k = 0; k < g.size(); ++k)
    if ((!indicators_in_constraints || g.type[k] != PMR_GENCONSTR_INDICATOR) && !general_constraint_order(order, g, k))
      return false;
  for (size_t j = 0; j < d.pwl.list_of_var.size(); ++j)
    if (d.pwl.list_of_var[j] >= 0 && !order.see(static_cast<int>(j))) return false;
  // The second limit on j keeps a coefficient vector longer than the variable list from indexing
  // past the end of seen_.
  for (const std::vector<double>& coef : d.objn_coef)
    for (size_t j = 0; j < coef.size() && j < static_cast<size_t>(v.size()); ++j)
      if (coef[j] != 0.0 && !order.see(static_cast<int>(j))) return false;
  return scenario_order(order, d) && order.complete();
}

}  // namespace pelmora::files::lp
