// AND and OR over binaries as linear rows: the result is at most (at least)
// every operand and at least (at most) what their sum allows.
#include "reformulate/kinds.h"

namespace pelmora::reformulate {

void reformulate_and_or(Builder& b, int gc) {
  const GeneralConstraints& g = b.data.gen;
  Owner owner = general_owner(b.data, gc);
  bool conjunction = g.type[gc] == PMR_GENCONSTR_AND;
  int result = g.var1[gc];
  size_t first = g.entries.begin(gc), count = g.entries.size(gc);
  if (count == 0) {  // the empty conjunction holds, the empty disjunction does not
    b.add_row(owner, "empty", {{result, 1.0}}, '=', conjunction ? 1.0 : 0.0);
    return;
  }
  Terms sum{{result, 1.0}};
  for (size_t k = 0; k < count; ++k) {
    int x = g.col[first + k];
    b.add_row(owner, cat("op", k), {{result, 1.0}, {x, -1.0}}, conjunction ? '<' : '>', 0.0);
    sum.push_back({x, -1.0});
  }
  if (conjunction) b.add_row(owner, "all", sum, '>', 1.0 - static_cast<double>(count));
  else b.add_row(owner, "any", sum, '<', 0.0);
}

}  // namespace pelmora::reformulate
