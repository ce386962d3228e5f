// The linearized model: SOS constraints, general constraints and
// piecewise-linear objectives stated by the rows and variables that a solve
// reformulates them into (reformulate/reformulation.h), made part of the
// model. A model without them is its own linearization.
#include <cmath>

#include "derived/derived.h"
#include "reformulate/reformulation.h"

namespace pelmora::derived {
namespace {

void append_columns(Columns& v, const reformulate::AuxiliaryColumns& ac) {
  v.obj.insert(v.obj.end(), ac.obj.begin(), ac.obj.end());
  v.lb.insert(v.lb.end(), ac.lb.begin(), ac.lb.end());
  v.ub.insert(v.ub.end(), ac.ub.begin(), ac.ub.end());
  v.type.insert(v.type.end(), ac.type.begin(), ac.type.end());
  for (const std::string& name : ac.name) v.name.push_back(name);
}

void append_rows(Rows& r, const reformulate::AuxiliaryRows& ar) {
  for (int i = 0; i < ar.size(); ++i) {
    r.col.insert(r.col.end(), ar.col.begin() + ar.terms.begin(i), ar.col.begin() + ar.terms.end(i));
    r.val.insert(r.val.end(), ar.val.begin() + ar.terms.begin(i), ar.val.begin() + ar.terms.end(i));
    r.offsets.close_list(r.col.size());
    char sense = ar.sense[i];
    r.sense.push_back(sense);
    r.lo.push_back(sense == '<' ? -INFINITY : ar.rhs[i]);
    r.hi.push_back(sense == '>' ? INFINITY : ar.rhs[i]);
    r.name.push_back(ar.name[i]);
    r.slack.push_back(-1);
  }
}

// Keeps the general constraints listed in `kept` (ascending), with their
// optional attribute values, and drops the others.
void keep_general(ModelData& d, const std::vector<int>& kept) {
  GeneralConstraints& g = d.gen;
  std::vector<char> keep(g.size(), 0);
  for (int k : kept) keep[k] = 1;
  compact_lists(
      g.entries, &keep, [](size_t) { return true; },
      [&](size_t from, size_t to) {
        g.col[to] = g.col[from];
        g.coef[to] = g.coef[from];
        g.coef2[to] = g.coef2[from];
      });
  g.col.resize(g.entries.entries());
  g.coef.resize(g.entries.entries());
  g.coef2.resize(g.entries.entries());
  for (auto* field : {&g.type, &g.var1, &g.var2, &g.ival}) keep_flagged(*field, keep);
  keep_flagged(g.name, keep);
  keep_flagged(g.sense, keep);
  keep_flagged(g.dval, keep);
  keep_flagged(g.options, keep);
  d.gen_extra.keep(keep);
}

}  // namespace

ModelData reformulated(const Model& m, int* first_auxiliary) {
  ModelData d = m.data();
  if (first_auxiliary) *first_auxiliary = d.vars.size();
  if (!reformulate::needs_reformulation(d)) return d;
  reformulate::Reformulation r = reformulate::reformulate(d, m.env().params);
  Columns& v = d.vars;
  for (int j : r.binary_columns) {
    v.lb[j] = std::max(v.lb[j], 0.0);
    v.ub[j] = std::min(v.ub[j], 1.0);
    v.type[j] = 'B';
  }
  for (int j : r.replaced_objective) v.obj[j] = 0.0;
  d.obj_constant += r.objective_offset;
  append_columns(v, r.columns);
  append_rows(d.rows, r.rows);
  d.sos = SosSets();
  d.sos_extra = ElementExtras();
  keep_general(d, r.kept_general);  // norm 2 constraints stay as they are
  d.pwl = PiecewiseObjectives();
  return d;
}

ModelData linearized(const Model& m) { return reformulated(m, nullptr); }

}  // namespace pelmora::derived
