// An indicator: the row is relaxed by a big-M times the literal that is 1
// when the indicator is off. The big-M is the distance from the right-hand
// side to the activity bound of the row's terms on the side it limits.
#include <cmath>

#include "reformulate/kinds.h"

namespace pelmora::reformulate {
namespace {

// Largest (upper) or smallest value of the terms over the implied bounds,
// naming a variable whose bound is missing.
double activity_bound(const Builder& b, const Owner& owner, const Terms& terms, bool upper) {
  double total = 0.0;
  for (const Term& t : terms) {
    bool use_upper = upper == (t.val > 0);
    double v = use_upper ? b.bounds.upper(t.col) : b.bounds.lower(t.col);
    if (std::isinf(v)) b.missing_bound(t.col, use_upper, owner);
    total += t.val * v;
  }
  return total;
}

}  // namespace

void reformulate_indicator(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  Owner owner = general_owner(b.data, gc);
  int z = g.var1[gc];
  bool on_one = g.ival[gc] == 1;
  char sense = g.sense[gc];
  double rhs = g.dval[gc];
  Terms terms;
  for (size_t p = g.entries.begin(gc); p < g.entries.end(gc); ++p) terms.push_back({g.col[p], g.coef[p]});
  // off = 1 - z when the indicator value is 1, z when it is 0:
  // terms <= rhs + M * off is terms + M z <= rhs + M, or terms - M z <= rhs.
  auto relaxed = [&](bool upper) {
    double reach = activity_bound(b, owner, terms, upper);
    double m = upper ? reach - rhs : rhs - reach;
    if (m <= 0) return;  // the row holds whatever the indicator
    b.note_indicator_big_m(m);
    Terms row = terms;
    double s = upper ? 1.0 : -1.0;  // upper: terms <= ..., lower: terms >= ...
    row.push_back({z, on_one ? s * m : -s * m});
    double bound = on_one ? rhs + s * m : rhs;
    b.add_row(owner, upper ? "le" : "ge", row, upper ? '<' : '>', bound);
  };
  if (sense == '<' || sense == '=') relaxed(true);
  if (sense == '>' || sense == '=') relaxed(false);
}

}  // namespace pelmora::reformulate
