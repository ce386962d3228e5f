#include "convex/forms.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "core/errors.h"
#include "model/attr_common.h"
#include "pelmora_c.h"
#include "reformulate/builder.h"
#include "solve/check_stop.h"

namespace pelmora::convex {
namespace {

bool is_norm2(const GeneralConstraints& g, int k) { return g.type[k] == PMR_GENCONSTR_NORM && g.dval[k] == 2.0; }

// Factorises sum val x_row x_col over the columns it touches into `out`
// (global column numbers); false when it is not convex. `stop`, where
// given, is asked on the way (solve/check_stop.h).
bool factor_terms(const std::vector<QuadTerm>& quad, double tol, solve::SquareTerms& out, solve::CheckStop* stop) {
  std::unordered_map<int, int> local;
  std::vector<int> global, rows, cols;
  std::vector<double> vals;
  local.reserve(2 * quad.size());
  for (std::vector<int>* v : {&global, &rows, &cols}) v->reserve(quad.size());
  vals.reserve(quad.size());
  auto place = [&](int j) {
    auto [it, fresh] = local.emplace(j, static_cast<int>(global.size()));
    if (fresh) global.push_back(j);
    return it->second;
  };
  for (size_t p = 0; p < quad.size(); ++p) {
    solve::poll_at(stop, p);
    const QuadTerm& t = quad[p];
    rows.push_back(place(t.row));
    cols.push_back(place(t.col));
    vals.push_back(t.val);
  }
  int k = static_cast<int>(global.size());
  solve::HessianLower h = solve::lower_hessian(k, rows, cols, vals);
  solve::SquareTerms local_squares;
  if (!solve::factorize(h, k, 1.0, tol, &local_squares, 1, nullptr, stop)) return false;
  for (int& j : local_squares.col) j = global[j];
  out = std::move(local_squares);
  return true;
}

// The user's terms merged by unordered pair (row <= col), ordered by it,
// zero sums dropped. A sorted copy rather than a map: each sum still adds
// its terms in the user's order.
std::vector<QuadTerm> merged_pairs(const std::vector<QuadTerm>& quad, solve::CheckStop* stop) {
  std::vector<QuadTerm> terms;
  terms.reserve(quad.size());
  for (size_t p = 0; p < quad.size(); ++p) {
    solve::poll_at(stop, p);
    const QuadTerm& t = quad[p];
    terms.push_back({std::min(t.row, t.col), std::max(t.row, t.col), t.val});
  }
  std::stable_sort(terms.begin(), terms.end(),
                   [](const QuadTerm& a, const QuadTerm& b) { return std::tie(a.row, a.col) < std::tie(b.row, b.col); });
  std::vector<QuadTerm> pairs;
  for (size_t p = 0; p < terms.size();) {
    QuadTerm sum{terms[p].row, terms[p].col, 0.0};
    for (; p < terms.size() && terms[p].row == sum.row && terms[p].col == sum.col; ++p) sum.val += terms[p].val;
    if (sum.val != 0.0) pairs.push_back(sum);
  }
  return pairs;
}

// Recognises sign * (x'Qx) <= sign * rhs, its terms merged into `pairs`, as
// a cone: a square with a negative coefficient (-scale y^2) or a product
// with a negative one (-scale y z), of variables that are nonnegative and
// take part in no other term, the rest convex by its factorisation
// (whatever the signs of its entries: x0^2 - x0 x1 + x1^2 <= t^2 is a cone)
// and the right-hand side at most 0. Each such term is tried in turn as the
// cone's.
bool as_cone(ConvexRow& r, const std::vector<QuadTerm>& pairs, const ModelData& d, double tol,
             solve::CheckStop* stop) {
  if (!r.lin_col.empty() || r.rhs > 0.0) return false;
  std::vector<int> taking;  // each pair's variables, once per pair
  for (const QuadTerm& p : pairs) {
    taking.push_back(p.row);
    if (p.col != p.row) taking.push_back(p.col);
  }
  std::sort(taking.begin(), taking.end());
  auto uses = [&](int j) {
    auto [first, last] = std::equal_range(taking.begin(), taking.end(), j);
    return last - first;
  };
  for (const QuadTerm& negative : pairs) {
    if (negative.val >= 0.0) continue;
    int y = negative.row, z = negative.col;
    if (uses(y) != 1 || uses(z) != 1 || d.vars.lb[y] < 0.0 || d.vars.lb[z] < 0.0) continue;
    std::vector<QuadTerm> rest;
    rest.reserve(pairs.size() - 1);
    for (const QuadTerm& p : pairs)
      if (&p != &negative) rest.push_back(p);
    if (!factor_terms(rest, tol, r.squares, stop)) continue;
    r.quad = std::move(rest);
    r.shape = y == z ? Shape::Cone : Shape::RotatedCone;
    r.y = y;
    r.z = y == z ? -1 : z;
    r.scale = -negative.val;
    r.constant = -r.rhs;
    r.rhs = 0.0;
    return true;
  }
  return false;
}

ConvexRow quadratic_constraint(const ModelData& d, int i, double tol, solve::CheckStop* stop) {
  const QuadRows& q = d.qconstrs;
  ConvexRow r;
  r.source = Source::QConstr;
  r.index = i;
  const std::string& name = q.name[i];
  r.label = cat("Quadratic constraint '", name.empty() ? generated_name(Kind::QConstr, i) : name, "'");
  char sense = q.sense[i];
  r.sign = sense == '>' ? -1.0 : 1.0;
  for (size_t p = q.lin.begin(i); p < q.lin.end(i); ++p) {
    r.lin_col.push_back(q.lin_col[p]);
    r.lin_val.push_back(r.sign * q.lin_val[p]);
  }
  for (size_t p = q.quad.begin(i); p < q.quad.end(i); ++p) {
    solve::poll_at(stop, p);
    r.quad.push_back({q.qrow[p], q.qcol[p], r.sign * q.qval[p]});
  }
  r.rhs = r.sign * q.rhs[i];
  std::vector<QuadTerm> pairs = merged_pairs(r.quad, stop);
  if (pairs.empty()) {  // a linear row in all but name
    r.quad.clear();
    r.equality = sense == '=';
    return r;
  }
  if (sense == '=') fail(PMR_ERROR_Q_NOT_PSD, r.label, " is an equality with quadratic terms, which is not convex");
  if (factor_terms(r.quad, tol, r.squares, stop)) return r;
  if (as_cone(r, pairs, d, tol, stop)) return r;
  fail(PMR_ERROR_Q_NOT_PSD, r.label, " is not convex: its Q matrix is not ", sense == '<' ? "positive" : "negative",
       " semi-definite and it is not a second-order cone");
}

ConvexRow norm_constraint(const ModelData& d, int k) {
  const GeneralConstraints& g = d.gen;
  ConvexRow r;
  r.source = Source::GenConstr;
  r.index = k;
  r.label = reformulate::general_owner(d, k).label;
  r.shape = Shape::Cone;
  r.y = g.var1[k];
  for (size_t p = g.entries.begin(k); p < g.entries.end(k); ++p) {
    int j = g.col[p];
    r.quad.push_back({j, j, 1.0});
    r.squares.weight.push_back(1.0);
    r.squares.col.push_back(j);
    r.squares.coef.push_back(1.0);
    r.squares.entries.close_list(r.squares.col.size());
  }
  return r;
}

ConvexRow objective_epigraph(const ModelData& d, double tol, double q_weight, solve::CheckStop* stop) {
  ConvexRow r;
  r.source = Source::Objective;
  r.label = "The objective";
  double factor = d.sense * q_weight;
  for (size_t t = 0; t < d.qobj_val.size(); ++t) {
    solve::poll_at(stop, t);
    r.quad.push_back({d.qobj_row[t], d.qobj_col[t], factor * d.qobj_val[t]});
  }
  if (!factor_terms(r.quad, tol, r.squares, stop))
    fail(PMR_ERROR_Q_NOT_PSD, d.sense > 0 ? "Objective Q matrix is not positive semi-definite (minimization)"
                                          : "Objective Q matrix is not negative semi-definite (maximization)");
  return r;
}

}  // namespace

double ConvexRow::p_value(const double* x) const {
  double sum = 0.0;
  for (const QuadTerm& t : quad) sum += t.val * x[t.row] * x[t.col];
  return sum;
}

bool needs_approximation(const ModelData& d, bool integer) {
  if (d.qconstrs.size() > 0) return true;
  for (int k = 0; k < d.gen.size(); ++k)
    if (is_norm2(d.gen, k)) return true;
  return integer && !d.qobj_val.empty();
}

ConvexParts find_convex_parts(const ModelData& d, double psd_tolerance, bool take_objective, double q_weight,
                              solve::CheckStop* stop) {
  ConvexParts parts;
  for (int i = 0; i < d.qconstrs.size(); ++i) parts.rows.push_back(quadratic_constraint(d, i, psd_tolerance, stop));
  for (int k = 0; k < d.gen.size(); ++k)
    if (is_norm2(d.gen, k)) parts.rows.push_back(norm_constraint(d, k));
  if (take_objective && !d.qobj_val.empty() && q_weight != 0.0) {
    parts.objective_row = static_cast<int>(parts.rows.size());
    parts.rows.push_back(objective_epigraph(d, psd_tolerance, q_weight, stop));
  }
  return parts;
}

ConvexRow objective_part(const ModelData& d, double psd_tolerance, double q_weight, solve::CheckStop* stop) {
  return objective_epigraph(d, psd_tolerance, q_weight, stop);
}

}  // namespace pelmora::convex
