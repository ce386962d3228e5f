/*
 * Links members and variables in both directions, as flat index lists with offsets. The
 * constructor lists the variables of each member first, then inverts those lists to get the
 * members of each variable. The ordering method walks both by turns, breadth first, from member to
 * variable to member.
 */
#include "iis/member_graph.h"

#include <algorithm>
#include <climits>

namespace pelmora::iis {

MemberGraph::MemberGraph(const ModelData& d, const std::vector<Member>& members)
    : num_vars_(d.vars.size()), num_members_(members.size()) {
  // Counts sit one place to the right so that running sums turn them into list starts: two members
  // for variable 0 and one for variable 1 give {0, 2, 1}, then {0, 2, 3}.
  std::vector<size_t> count(num_vars_ + 1, 0);
  for (const Member& m : members) {
    for_each_variable(d, m, [&](int j) {
      member_var_.push_back(j);
      ++count[j + 1];
    });
    member_vars_.close_list(member_var_.size());
  }
  var_members_.start.assign(count.begin(), count.end());
  for (int j = 0; j < num_vars_; ++j) var_members_.start[j + 1] += var_members_.start[j];
  var_member_.resize(member_var_.size());
  std::vector<size_t> next(var_members_.start.begin(), var_members_.start.end() - 1);
  for (size_t k = 0; k < members.size(); ++k)
    for (size_t e = member_vars_.begin(k); e < member_vars_.end(k); ++e)
      var_member_[next[member_var_[e]]++] = static_cast<int>(k);
}

void MemberGraph::order_by_distance(const std::vector<size_t>& from, std::vector<size_t>& candidates) const {
  std::vector<int> distance(num_members_, INT_MAX);
  std::vector<char> candidate(num_members_, 0), var_seen(num_vars_, 0);
  for (size_t k : candidates) candidate[k] = 1;
  std::vector<int> frontier, next;
  auto reach = [&](size_t k) {
    for (size_t e = member_vars_.begin(k); e < member_vars_.end(k); ++e) {
      int j = member_var_[e];
      if (!var_seen[j]) {
        var_seen[j] = 1;
        next.push_back(j);
      }
    }
  };
  for (size_t k : from) reach(k);
  for (int level = 1; !next.empty(); ++level) {
    frontier.swap(next);
    next.clear();
    for (int j : frontier)
      for (size_t e = var_members_.begin(j); e < var_members_.end(j); ++e) {
        int k = var_member_[e];
        // Members that are not candidates are not walked through, and a level once set is the
        // shortest. Candidates never reached keep INT_MAX and so sort last.
        if (!candidate[k] || distance[k] != INT_MAX) continue;
        distance[k] = level;
        reach(k);
      }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](size_t a, size_t b) { return distance[a] < distance[b]; });
}

}  // namespace pelmora::iis
