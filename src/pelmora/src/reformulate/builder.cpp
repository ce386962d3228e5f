/*
 * Gathers auxiliary columns and rows for a reformulation under one numbering: model columns first,
 * then auxiliary ones in the order they are added. A column has to be added before a row can use
 * it, since add_column hands out the index; it also enters the implied bounds that finite_lower
 * and finite_upper read. The Owner passed along gives the prefix of auxiliary names and the label
 * in error messages.
 */
#include "reformulate/builder.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "model/attr_common.h"

namespace pelmora::reformulate {

Builder::Builder(const ModelData& d, const ParamValues& p, Reformulation& out)
    : data(d), params(p), bounds(d), out_(out) {
  out.model_columns = d.vars.size();
}

int Builder::add_column(const Owner& owner, const std::string& role, double lb, double ub, char type, double obj) {
  AuxiliaryColumns& c = out_.columns;
  c.lb.push_back(lb);
  c.ub.push_back(ub);
  c.obj.push_back(obj);
  c.type.push_back(type);
  c.name.push_back(cat(owner.prefix, "_", role));
  // Appended in step with the column, so that the index returned below finds its bounds: with 5
  // model columns the first auxiliary one is 5.
  bounds.append(lb, ub, type == 'B');
  return out_.model_columns + c.size() - 1;
}

void Builder::add_row(const Owner& owner, const std::string& role, const Terms& terms, char sense, double rhs) {
  AuxiliaryRows& r = out_.rows;
  // A column may come twice (an indicator's own variable among its terms,
  // a result among its operands): one entry each, zeros dropped.
  Terms merged = terms;
  std::sort(merged.begin(), merged.end(), [](const Term& a, const Term& b) { return a.col < b.col; });
  for (size_t k = 0; k < merged.size();) {
    double sum = 0.0;
    int col = merged[k].col;
    for (; k < merged.size() && merged[k].col == col; ++k) sum += merged[k].val;
    if (sum == 0.0) continue;
    r.col.push_back(col);
    r.val.push_back(sum);
  }
  // Closed even when every term cancelled, so that the row lists stay in step with sense, rhs and
  // name.
  r.terms.close_list(r.col.size());
  r.sense.push_back(sense);
  r.rhs.push_back(rhs);
  r.name.push_back(cat(owner.prefix, "_", role));
}

// With no terms the row reads 0 = 1.
void Builder::add_infeasible(const Owner& owner) { add_row(owner, "empty", {}, '=', 1.0); }

std::string Builder::column_name(int col) const {
  int n = out_.model_columns;
  if (col >= n) return out_.columns.name[col - n];
  const std::string& name = data.vars.name[col];
  return name.empty() ? generated_name(Kind::Var, col) : name;
}

void Builder::missing_bound(int col, bool upper, const Owner& owner) const {
  fail(PMR_ERROR_NOT_SUPPORTED, owner.label, " needs a finite ", upper ? "upper" : "lower", " bound on variable '",
       column_name(col), "'");
}

double Builder::finite_lower(int col, const Owner& owner) const {
  double v = bounds.lower(col);
  // Either infinity fails here, as does NaN; missing_bound does not return, so no value has to
  // follow it.
  if (std::isfinite(v)) return v;
  missing_bound(col, false, owner);
}

double Builder::finite_upper(int col, const Owner& owner) const {
  double v = bounds.upper(col);
  if (std::isfinite(v)) return v;
  missing_bound(col, true, owner);
}

Owner sos_owner(const ModelData& d, int s) {
  std::string name = generated_name(Kind::Sos, s);
  return {cat("SOS constraint ", name), name};
}

Owner general_owner(const ModelData& d, int gc) {
  // The prefix is the generated name even where the user named the constraint; only the label
  // prefers the user's name.
  std::string prefix = generated_name(Kind::GenConstr, gc);
  const std::string& name = d.gen.name[gc];
  return {cat("General constraint '", name.empty() ? prefix : name, "'"), prefix};
}

Owner objective_owner(const ModelData& d, int col) {
  const std::string& name = d.vars.name[col];
  return {cat("The piecewise-linear objective of variable '", name.empty() ? generated_name(Kind::Var, col) : name,
              "'"),
          cat("PWLOBJ", col)};
}

}  // namespace pelmora::reformulate
