/*
 * Works out which general constraints an update deletes, by joining those marked directly with
 * those that lose a variable they need.
 */
#include "model/deletion_cascade.h"

#include <pelmora_c.h>

#include "model/model.h"

namespace pelmora {
namespace {

bool stands_without(const GeneralConstraints& g, int k, const std::vector<char>& keep_var) {
  // A negative index means that the role is unused, so it never counts as gone.
  auto gone = [&](int j) { return j >= 0 && !keep_var[static_cast<size_t>(j)]; };
  if (gone(g.var1[k]) || gone(g.var2[k])) return false;
  int type = g.type[k];
  // Only MAX and MIN can fail for lack of operands; the other kinds stand once their own variables
  // remain.
  bool has_constant = type == PMR_GENCONSTR_MAX ? g.dval[k] > -PMR_INFINITY
                      : type == PMR_GENCONSTR_MIN ? g.dval[k] < PMR_INFINITY
                                                  : true;
  if (has_constant) return true;
  for (size_t e = g.entries.begin(k); e < g.entries.end(k); ++e)
    if (!gone(g.col[e])) return true;
  return false;
}

}  // namespace

void drop_general_without_variables(const GeneralConstraints& g, int first, const std::vector<char>& keep_var,
                                    std::vector<char>& keep_gen) {
  for (int k = 0; k < g.size(); ++k)
    if (!stands_without(g, k, keep_var)) keep_gen[static_cast<size_t>(first + k)] = 0;
}

std::vector<int> Model::deleted_general_constraints() const {
  std::vector<char> keep_gen = keep_mask(gen_space(), pending_.del_gen);
  if (!pending_.del_vars.empty()) {
    std::vector<char> keep_var = keep_mask(var_space(), pending_.del_vars);
    drop_general_without_variables(data_.gen, 0, keep_var, keep_gen);
    // Pending constraints are numbered after the stored ones: with 5 stored, pending constraint 2
    // has flag 7.
    drop_general_without_variables(pending_.gen, num_gen(), keep_var, keep_gen);
  }
  std::vector<int> out;
  for (int k = 0; k < gen_space(); ++k)
    if (!keep_gen[static_cast<size_t>(k)]) out.push_back(k);
  return out;
}

}  // namespace pelmora
