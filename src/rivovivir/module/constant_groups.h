// Name constants grouped as their class docstrings list them.
#pragma once

#include "module/registry.h"

#include <vector>

namespace rv {

struct ConstantGroup {
  const char* heading;
  std::vector<const char*> names;
};

// A class body of one write guard followed by text constants equal to
// their own names, in the order given.
std::vector<BodyEntry> guarded_name_constants(const std::vector<const char*>& names);
std::vector<const char*> flatten_groups(const std::vector<ConstantGroup>& groups);

}  // namespace rv
