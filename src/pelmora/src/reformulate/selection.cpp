// MAX and MIN with one selector binary per operand that can be the extreme
// one; ABS with one binary for the sign; the norms 1 and infinity over
// absolute values, and the norm 0 with an indicator binary per operand.
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "reformulate/kinds.h"

namespace pelmora::reformulate {

void add_selection(Builder& b, const Owner& owner, int result, const std::vector<int>& candidates, bool has_constant,
                   double constant, int sign) {
  // In terms of s * value, MIN is a MAX: every bound below is of s * x.
  double s = sign;
  auto upper = [&](int j) { return s > 0 ? b.bounds.upper(j) : -b.bounds.lower(j); };
  auto lower = [&](int j) { return s > 0 ? b.bounds.lower(j) : -b.bounds.upper(j); };
  double sc = s * constant;
  size_t total = candidates.size() + (has_constant ? 1 : 0);
  if (total == 0) fail(PMR_ERROR_NOT_SUPPORTED, owner.label, " has neither operands nor a constant");
  // The result is at least every candidate.
  for (size_t k = 0; k < candidates.size(); ++k)
    b.add_row(owner, cat("ge", k), {{result, s}, {candidates[k], -s}}, '>', 0.0);
  if (has_constant) b.add_row(owner, "gec", {{result, s}}, '>', sc);
  // Candidates below another's lower bound are never the extreme one.
  double best_lower = has_constant ? sc : -INFINITY;
  for (int j : candidates) best_lower = std::max(best_lower, lower(j));
  std::vector<size_t> live;
  for (size_t k = 0; k < candidates.size(); ++k)
    if (!(upper(candidates[k]) < best_lower - 1e-9)) live.push_back(k);
  bool constant_live = has_constant && !(sc < best_lower - 1e-9);
  if (live.size() + (constant_live ? 1 : 0) == 1) {
    if (constant_live) b.add_row(owner, "eqc", {{result, s}}, '=', sc);
    else b.add_row(owner, "eq", {{result, 1.0}, {candidates[live[0]], -1.0}}, '=', 0.0);
    return;
  }
  // The largest value the result can take, which each big-M reaches.
  double top = has_constant ? sc : -INFINITY;
  int unbounded = -1;
  for (int j : candidates) {
    top = std::max(top, upper(j));
    if (unbounded < 0 && std::isinf(upper(j))) unbounded = j;
  }
  top = std::min(top, upper(result));
  if (std::isinf(top)) b.missing_bound(unbounded >= 0 ? unbounded : result, s > 0, owner);
  Terms one;
  for (size_t k : live) {
    int j = candidates[k];
    if (std::isinf(lower(j))) b.missing_bound(j, s < 0, owner);
    double m = top - lower(j);
    int z = b.add_binary(owner, cat("sel", k));
    b.add_row(owner, cat("le", k), {{result, s}, {j, -s}, {z, m}}, '<', m);
    one.push_back({z, 1.0});
  }
  if (constant_live) {
    double m = top - sc;
    int z = b.add_binary(owner, "selc");
    b.add_row(owner, "lec", {{result, s}, {z, m}}, '<', sc + m);
    one.push_back({z, 1.0});
  }
  b.add_row(owner, "one", one, '=', 1.0);
}

void add_absolute(Builder& b, const Owner& owner, const std::string& role, int result, int arg) {
  double lo = b.bounds.lower(arg), up = b.bounds.upper(arg);
  if (lo >= 0) {
    b.add_row(owner, role + "_eq", {{result, 1.0}, {arg, -1.0}}, '=', 0.0);
    return;
  }
  if (up <= 0) {
    b.add_row(owner, role + "_eq", {{result, 1.0}, {arg, 1.0}}, '=', 0.0);
    return;
  }
  lo = b.finite_lower(arg, owner);
  up = b.finite_upper(arg, owner);
  int z = b.add_binary(owner, role + "_pos");  // 1: arg >= 0
  b.add_row(owner, role + "_ge", {{result, 1.0}, {arg, -1.0}}, '>', 0.0);
  b.add_row(owner, role + "_gen", {{result, 1.0}, {arg, 1.0}}, '>', 0.0);
  b.add_row(owner, role + "_le", {{result, 1.0}, {arg, -1.0}, {z, -2.0 * lo}}, '<', -2.0 * lo);
  b.add_row(owner, role + "_len", {{result, 1.0}, {arg, 1.0}, {z, -2.0 * up}}, '<', 0.0);
}

void reformulate_max_min(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  bool max = g.type[gc] == PMR_GENCONSTR_MAX;
  double c = g.dval[gc];
  bool has_constant = max ? c > -PMR_INFINITY : c < PMR_INFINITY;
  std::vector<int> operands(g.col.begin() + g.entries.begin(gc), g.col.begin() + g.entries.end(gc));
  add_selection(b, general_owner(b.data, gc), g.var1[gc], operands, has_constant, c, max ? 1 : -1);
}

void reformulate_abs(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  add_absolute(b, general_owner(b.data, gc), "abs", g.var1[gc], g.var2[gc]);
}

namespace {

// |x| as a column: x itself when it cannot be negative, else a new column.
int absolute_column(Builder& b, const Owner& owner, size_t k, int x) {
  if (b.bounds.lower(x) >= 0) return x;
  double m = std::max(std::fabs(b.bounds.lower(x)), std::fabs(b.bounds.upper(x)));
  int t = b.add_column(owner, cat("abs", k), 0.0, m, 'C');
  add_absolute(b, owner, cat("abs", k), t, x);
  return t;
}

// result = number of nonzero operands: an indicator binary per operand, the
// operand 0 when it is off and at least `eps` away from 0 when it is on.
void add_count(Builder& b, const Owner& owner, int result, const std::vector<int>& operands) {
  double tol = b.params.get_dbl(P_FeasibilityTol);
  Terms count{{result, 1.0}};
  for (size_t k = 0; k < operands.size(); ++k) {
    int x = operands[k];
    double lo = b.finite_lower(x, owner), up = b.finite_upper(x, owner);
    if (lo == 0.0 && up == 0.0) continue;
    bool integral = b.data.vars.type[x] != 'C' && b.data.vars.type[x] != 'S';
    double eps = integral ? 1.0 : std::max(10.0 * tol, 1e-5);
    int z = b.add_binary(owner, cat("nz", k));
    count.push_back({z, -1.0});
    b.add_row(owner, cat("up", k), {{x, 1.0}, {z, -std::max(up, 0.0)}}, '<', 0.0);
    b.add_row(owner, cat("lo", k), {{x, 1.0}, {z, -std::min(lo, 0.0)}}, '>', 0.0);
    if (lo >= 0) {
      b.add_row(owner, cat("on", k), {{x, 1.0}, {z, -eps}}, '>', 0.0);
    } else if (up <= 0) {
      b.add_row(owner, cat("on", k), {{x, 1.0}, {z, eps}}, '<', 0.0);
    } else {  // on: x >= eps (sign 1) or x <= -eps (sign 0)
      int sign = b.add_binary(owner, cat("sgn", k));
      b.add_row(owner, cat("onp", k), {{x, 1.0}, {z, -eps}, {sign, -(eps - lo)}}, '>', lo - eps);
      b.add_row(owner, cat("onn", k), {{x, 1.0}, {z, eps}, {sign, -(up + eps)}}, '<', 0.0);
    }
  }
  b.add_row(owner, "count", count, '=', 0.0);
}

}  // namespace

void reformulate_norm(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  Owner owner = general_owner(b.data, gc);
  double which = g.dval[gc];
  int result = g.var1[gc];
  std::vector<int> operands(g.col.begin() + g.entries.begin(gc), g.col.begin() + g.entries.end(gc));
  if (which == 2) {  // a second-order cone: the solve approximates it by cuts
    b.keep_general(gc);
    return;
  }
  if (which == 0) {
    add_count(b, owner, result, operands);
    return;
  }
  std::vector<int> absolute;
  for (size_t k = 0; k < operands.size(); ++k) absolute.push_back(absolute_column(b, owner, k, operands[k]));
  if (which == 1) {
    Terms sum{{result, 1.0}};
    for (int t : absolute) sum.push_back({t, -1.0});
    b.add_row(owner, "sum", sum, '=', 0.0);
    return;
  }
  add_selection(b, owner, result, absolute, absolute.empty(), 0.0, 1);
}

}  // namespace pelmora::reformulate
