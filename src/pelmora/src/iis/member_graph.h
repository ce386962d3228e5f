// Members linked through the variables they share. An irreducible
// infeasible subsystem is connected this way (a part sharing no variable
// with the rest would be feasible on its own, and so would the whole), so
// the members near those known to be needed are the likely next ones.
#pragma once

#include <vector>

#include "iis/members.h"

namespace pelmora::iis {

class MemberGraph {
 public:
  MemberGraph(const ModelData& d, const std::vector<Member>& members);

  // Sorts `candidates` (member numbers) by their distance from `from`
  // through members among `from` and `candidates`, nearest first, keeping
  // the order within a distance; the unreachable ones come last.
  void order_by_distance(const std::vector<size_t>& from, std::vector<size_t>& candidates) const;

 private:
  int num_vars_;
  size_t num_members_;
  Offsets member_vars_, var_members_;
  std::vector<int> member_var_, var_member_;
};

}  // namespace pelmora::iis
