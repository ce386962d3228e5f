/*
 * Builds class-body entries from constant names and joins grouped names into one list, keeping
 * order and duplicates; the joined list points at the same strings.
 */
#include "module/constant_groups.h"

namespace rv {

std::vector<BodyEntry> guarded_name_constants(const std::vector<const char*>& names) {
  std::vector<BodyEntry> body;
  body.push_back({Binding::Method, "__setattr__"});
  for (const char* n : names) body.push_back({Binding::OwnName, n});
  return body;
}

std::vector<const char*> flatten_groups(const std::vector<ConstantGroup>& groups) {
  std::vector<const char*> names;
  for (const ConstantGroup& g : groups) names.insert(names.end(), g.names.begin(), g.names.end());
  return names;
}

}  // namespace rv
