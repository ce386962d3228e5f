// SOS1: one binary per member, the member at 0 unless its binary is set, at
// most one set. SOS2: one binary per pair of neighbours in weight order, a
// member at 0 unless a pair holding it is chosen, at most one pair chosen.
// The big-Ms of a member are its own bounds, which must be finite (where one
// is infinite, the bound its rows imply stands in). A smaller big-M would cut
// off solutions of the model, so PreSOS1BigM / PreSOS2BigM, where positive, is
// only the largest big-M allowed: a member whose bound passes it is refused,
// naming the SOS.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/errors.h"
#include "reformulate/kinds.h"

namespace pelmora::reformulate {
namespace {

// The member's big-M on one side, checked against the largest allowed: its
// own bound, or the implied one where its own is infinite. A bound that keeps
// the member away from 0 (a lower bound above it, an upper bound below it)
// needs no big-M on that side: the bound itself holds the member there.
double big_m(const Builder& b, const Owner& owner, int j, bool upper, int sos_type, double largest) {
  double own = upper ? b.bounds.own_upper(j) : b.bounds.own_lower(j);
  double v = std::isfinite(own) ? own : upper ? b.finite_upper(j, owner) : b.finite_lower(j, owner);
  v = upper ? std::max(v, 0.0) : std::min(v, 0.0);
  if (largest > 0 && std::fabs(v) > largest)
    fail(PMR_ERROR_NOT_SUPPORTED, owner.label, " needs a big-M of ", std::fabs(v), " for the ",
         upper ? "upper" : "lower", " bound of variable '", b.column_name(j), "', beyond PreSOS", sos_type, "BigM (",
         largest, ")");
  return v;
}

// Member j lies in [lower * active, upper * active].
void bind_to(Builder& b, const Owner& owner, int j, const Terms& active, int sos_type, double largest,
             const std::string& role) {
  double lo = big_m(b, owner, j, false, sos_type, largest), up = big_m(b, owner, j, true, sos_type, largest);
  Terms upper{{j, 1.0}}, lower{{j, 1.0}};
  for (const Term& t : active) {
    upper.push_back({t.col, -up * t.val});
    lower.push_back({t.col, -lo * t.val});
  }
  if (up != 0.0 || lo != 0.0) {
    b.add_row(owner, role + "_up", upper, '<', 0.0);
    b.add_row(owner, role + "_lo", lower, '>', 0.0);
  } else {
    b.add_row(owner, role + "_zero", {{j, 1.0}}, '=', 0.0);
  }
}

}  // namespace

void reformulate_sos(Builder& b, int s) {
  const SosSets& sets = b.data.sos;
  int type = sets.type[s];
  size_t first = sets.members.begin(s), count = sets.members.size(s);
  Owner owner = sos_owner(b.data, s);
  double largest = b.params.get_dbl(type == 1 ? P_PreSOS1BigM : P_PreSOS2BigM);
  // Members in weight order (the order of the set where weights tie).
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t c) { return sets.weight[a] < sets.weight[c]; });
  if (type == 1) {
    if (count < 2) return;
    Terms at_most_one;
    for (size_t k = 0; k < count; ++k) {
      int z = b.add_binary(owner, cat("on", k));
      bind_to(b, owner, sets.col[order[k]], {{z, 1.0}}, type, largest, cat("m", k));
      at_most_one.push_back({z, 1.0});
    }
    b.add_row(owner, "one", at_most_one, '<', 1.0);
    return;
  }
  if (count < 3) return;
  std::vector<int> pair(count - 1);
  Terms at_most_one;
  for (size_t k = 0; k + 1 < count; ++k) {
    pair[k] = b.add_binary(owner, cat("seg", k));
    at_most_one.push_back({pair[k], 1.0});
  }
  for (size_t k = 0; k < count; ++k) {
    Terms active;
    if (k > 0) active.push_back({pair[k - 1], 1.0});
    if (k + 1 < count) active.push_back({pair[k], 1.0});
    bind_to(b, owner, sets.col[order[k]], active, type, largest, cat("m", k));
  }
  b.add_row(owner, "one", at_most_one, '<', 1.0);
}

}  // namespace pelmora::reformulate
