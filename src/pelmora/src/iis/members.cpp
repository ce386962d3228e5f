#include "iis/members.h"

#include <cmath>

#include "attrs/attr_table.h"
#include "model/attr_common.h"
#include "solve/evaluate.h"

namespace pelmora::iis {
namespace {

bool finite(double v) { return v > -PMR_INFINITY && v < PMR_INFINITY; }

bool semi(char type) { return type == 'S' || type == 'N'; }

int extra_force(const ElementExtras& extras, int attr, int i) {
  auto it = extras.integer.find(attr);
  if (it == extras.integer.end()) return -1;
  const int* v = value_at(it->second, i);
  return v ? *v : -1;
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
    default: return false;
  }
}

bool domain_nonempty(char type, double lb, double ub) {
  if (type == 'B') {
    lb = std::max(lb, 0.0);
    ub = std::min(ub, 1.0);
  }
  if (type == 'B' || type == 'I') return std::ceil(lb - 1e-9) <= std::floor(ub + 1e-9);
  return semi(type) || lb <= ub;
}

}  // namespace pelmora::iis
