// SOS1: one binary per member, the member at 0 unless its binary is set, at
// most one set. SOS2: one binary per pair of neighbours in weight order, a
// member at 0 unless a pair holding it is chosen, at most one pair chosen.
// The big-M of a member is its bound, or PreSOS1BigM / PreSOS2BigM where
// that is set and the bound is infinite.
#include <algorithm>
#include <numeric>

#include "reformulate/kinds.h"

namespace pelmora::reformulate {
namespace {

// Member j lies in [lower * active, upper * active].
void bind_to(Builder& b, const Owner& owner, int j, const Terms& active, double substitute, const std::string& role) {
  double lo = b.finite_lower(j, owner, substitute), up = b.finite_upper(j, owner, substitute);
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
  owner.hint = type == 1 ? " (or set PreSOS1BigM)" : " (or set PreSOS2BigM)";
  double substitute = b.params.get_dbl(type == 1 ? P_PreSOS1BigM : P_PreSOS2BigM);
  // Members in weight order (the order of the set where weights tie).
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t c) { return sets.weight[a] < sets.weight[c]; });
  if (type == 1) {
    if (count < 2) return;
    Terms at_most_one;
    for (size_t k = 0; k < count; ++k) {
      int z = b.add_binary(owner, cat("on", k));
      bind_to(b, owner, sets.col[order[k]], {{z, 1.0}}, substitute, cat("m", k));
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
    bind_to(b, owner, sets.col[order[k]], active, substitute, cat("m", k));
  }
  b.add_row(owner, "one", at_most_one, '<', 1.0);
}

}  // namespace pelmora::reformulate
