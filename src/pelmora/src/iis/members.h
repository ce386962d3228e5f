// The members of an infeasible subsystem: each finite variable bound and each
// constraint of every kind, with what the force attributes say of them and
// the variables each one refers to.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::iis {

enum class MemberKind : unsigned char { Lower, Upper, Constr, QConstr, Sos, GenConstr };

struct Member {
  MemberKind kind;
  int index;  // the variable of a bound, else the constraint
  bool is_bound() const { return kind == MemberKind::Lower || kind == MemberKind::Upper; }
};

// Every member of the model, bounds first (by variable, lower before upper),
// then linear, quadratic, SOS and general constraints. Infinite bounds, rows
// without a finite side, the bounds of semi-continuous and semi-integer
// variables (part of their domain {0} u [lb, ub]) and binary bounds no
// tighter than [0, 1] are no members.
std::vector<Member> model_members(const ModelData& d);

// The member's force attribute: 1 keeps it in the subsystem, 0 keeps it out,
// -1 (the default) leaves it to the computation.
int force_of(const ModelData& d, const Member& m);

// Calls f(j) for each variable the constraint refers to (with repeats); a
// bound refers to its own variable.
template <class F>
void for_each_variable(const ModelData& d, const Member& m, F&& f);

// Whether x (a value per variable) keeps the member within `tolerance`.
// General constraints other than indicators are taken as broken (unknown).
bool kept_by(const ModelData& d, const Member& m, const double* x, double tolerance);

// Whether variable j can take a value within the bounds alone (its type
// applied): an empty domain is infeasible by itself.
bool domain_nonempty(char type, double lb, double ub);

template <class F>
void for_each_variable(const ModelData& d, const Member& m, F&& f) {
  switch (m.kind) {
    case MemberKind::Lower:
    case MemberKind::Upper: f(m.index); break;
    case MemberKind::Constr: {
      const Rows& r = d.rows;
      for (size_t e = r.offsets.begin(m.index); e < r.offsets.end(m.index); ++e) f(r.col[e]);
      break;
    }
    case MemberKind::QConstr: {
      const QuadRows& q = d.qconstrs;
      for (size_t e = q.lin.begin(m.index); e < q.lin.end(m.index); ++e) f(q.lin_col[e]);
      for (size_t e = q.quad.begin(m.index); e < q.quad.end(m.index); ++e) {
        f(q.qrow[e]);
        f(q.qcol[e]);
      }
      break;
    }
    case MemberKind::Sos: {
      const SosSets& s = d.sos;
      for (size_t e = s.members.begin(m.index); e < s.members.end(m.index); ++e) f(s.col[e]);
      break;
    }
    case MemberKind::GenConstr: {
      const GeneralConstraints& g = d.gen;
      if (g.var1[m.index] >= 0) f(g.var1[m.index]);
      if (g.var2[m.index] >= 0) f(g.var2[m.index]);
      for (size_t e = g.entries.begin(m.index); e < g.entries.end(m.index); ++e)
        if (g.col[e] >= 0) f(g.col[e]);
      break;
    }
  }
}

}  // namespace pelmora::iis
