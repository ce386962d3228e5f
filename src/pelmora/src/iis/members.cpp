/*
 * Lists what can belong to an infeasible subsystem, reads the force attribute of each such member
 * and tests points against them. The numbering made by model_members is the one that flags over
 * members follow, while each member's index leads back to its bound or constraint in the model
 * data. The point test dispatches on the member's kind, with a helper for each of the quadratic,
 * SOS and indicator cases.
 */
#include "iis/members.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "attrs/attr_table.h"
#include "model/attr_common.h"
#include "solve/evaluate.h"

namespace pelmora::iis {
namespace {

// Values at or beyond PMR_INFINITY in size count as infinite, and NaN fails both comparisons.
bool finite(double v) { return v > -PMR_INFINITY && v < PMR_INFINITY; }

bool semi(char type) { return type == 'S' || type == 'N'; }

// Both an attribute that was never set and an element without a value of its own give -1, the
// default.
int extra_force(const ElementExtras& extras, int attr, int i) {
  auto it = extras.integer.find(attr);
  if (it == extras.integer.end()) return -1;
  const int* v = value_at(it->second, i);
  return v ? *v : -1;
}

// Each inequality sense skips the side it does not limit; any other sense checks both, as an
// equality. With '<', a right-hand side of 5 and a tolerance of 0.01, 5.005 passes and 5.02 does
// not.
bool within(char sense, double value, double rhs, double tolerance) {
  return (sense == '>' || value <= rhs + tolerance) && (sense == '<' || value >= rhs - tolerance);
}

bool quadratic_kept(const QuadRows& q, int i, const double* x, double tolerance) {
  double value = 0.0;
  for (size_t e = q.lin.begin(i); e < q.lin.end(i); ++e) value += q.lin_val[e] * x[q.lin_col[e]];
  for (size_t e = q.quad.begin(i); e < q.quad.end(i); ++e) value += q.qval[e] * x[q.qrow[e]] * x[q.qcol[e]];
  return within(q.sense[i], value, q.rhs[i], tolerance);
}

// At most one member nonzero (SOS1), or two that are neighbours in weight
// order (SOS2).
bool sos_kept(const SosSets& s, int i, const double* x, double tolerance) {
  std::vector<size_t> order(s.members.size(i));
  std::iota(order.begin(), order.end(), s.members.begin(i));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.weight[a] < s.weight[b]; });
  // For SOS2, values 0, 3, 2, 0 in weight order set first to 1 and accept the next nonzero at 2.
  // With 0, 3, 0, 2 the second nonzero is at 3, not 2, and the set is broken. A third nonzero
  // always fails.
  size_t first = SIZE_MAX, count = 0;
  for (size_t k = 0; k < order.size(); ++k)
    if (std::fabs(x[s.col[order[k]]]) > tolerance) {
      if (count++ == 0) first = k;
      else if (s.type[i] == 1 || count > 2 || k != first + 1) return false;
    }
  return true;
}

// An indicator whose binary is nearer the other value holds whatever its row.
bool indicator_kept(const GeneralConstraints& g, int i, const double* x, double tolerance) {
  // At exactly 0.5 the binary is not nearer the other value, so the row is still checked.
  if (std::fabs(x[g.var1[i]] - g.ival[i]) > 0.5) return true;
  double value = 0.0;
  for (size_t e = g.entries.begin(i); e < g.entries.end(i); ++e) value += g.coef[e] * x[g.col[e]];
  return within(g.sense[i], value, g.dval[i], tolerance);
}

}  // namespace

std::vector<Member> model_members(const ModelData& d) {
  std::vector<Member> out;
  const Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    char t = v.type[j];
    if (semi(t)) continue;
    // A binary's bounds matter only where they are tighter than [0, 1].
    if (finite(v.lb[j]) && (t != 'B' || v.lb[j] > 0.0)) out.push_back({MemberKind::Lower, j});
    // A binary with upper bound 0 has a member here, one with upper bound 1 has none. Other types
    // need only a finite bound.
    if (finite(v.ub[j]) && (t != 'B' || v.ub[j] < 1.0)) out.push_back({MemberKind::Upper, j});
  }
  for (int i = 0; i < d.rows.size(); ++i)
    if (finite(d.rows.lo[i]) || finite(d.rows.hi[i])) out.push_back({MemberKind::Constr, i});
  for (int i = 0; i < d.qconstrs.size(); ++i) out.push_back({MemberKind::QConstr, i});
  for (int i = 0; i < d.sos.size(); ++i) out.push_back({MemberKind::Sos, i});
  for (int i = 0; i < d.gen.size(); ++i) out.push_back({MemberKind::GenConstr, i});
  return out;
}

int force_of(const ModelData& d, const Member& m) {
  switch (m.kind) {
    case MemberKind::Lower: return extra_force(d.var_extra, A_IISLBForce, m.index);
    case MemberKind::Upper: return extra_force(d.var_extra, A_IISUBForce, m.index);
    case MemberKind::Constr: return extra_force(d.row_extra, A_IISConstrForce, m.index);
    case MemberKind::QConstr: return extra_force(d.qc_extra, A_IISQConstrForce, m.index);
    case MemberKind::Sos: return extra_force(d.sos_extra, A_IISSOSForce, m.index);
    case MemberKind::GenConstr: return extra_force(d.gen_extra, A_IISGenConstrForce, m.index);
  }
  return -1;
}

bool kept_by(const ModelData& d, const Member& m, const double* x, double tolerance) {
  switch (m.kind) {
    case MemberKind::Lower: return x[m.index] >= d.vars.lb[m.index] - tolerance;
    case MemberKind::Upper: return x[m.index] <= d.vars.ub[m.index] + tolerance;
    case MemberKind::Constr:
      return solve::row_violation(d.rows, m.index, solve::row_activity(d.rows, m.index, x)) <= tolerance;
    case MemberKind::QConstr: return quadratic_kept(d.qconstrs, m.index, x, tolerance);
    case MemberKind::Sos: return sos_kept(d.sos, m.index, x, tolerance);
    case MemberKind::GenConstr:
      // The other general constraints are not evaluated, so a caller must read false as "not shown
      // to be kept" rather than as a proven violation.
      return d.gen.type[m.index] == PMR_GENCONSTR_INDICATOR && indicator_kept(d.gen, m.index, x, tolerance);
  }
  return false;
}

bool domain_nonempty(char type, double lb, double ub) {
  if (type == 'B') {
    lb = std::max(lb, 0.0);
    ub = std::min(ub, 1.0);
  }
  // Integer domains need a whole number between the bounds, with 1e-9 of slack for rounding: [0.2,
  // 0.8] gives 1 <= 0 and is empty, while [0.2, 1] holds 1. Semi types always have 0 to fall back
  // on, whatever their bounds.
  if (type == 'B' || type == 'I') return std::ceil(lb - 1e-9) <= std::floor(ub + 1e-9);
  return semi(type) || lb <= ub;
}

}  // namespace pelmora::iis
