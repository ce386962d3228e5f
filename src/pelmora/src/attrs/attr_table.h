// The attribute table (from tables/attrs.def).
#pragma once

#include <string_view>

#include "pelmora_c.h"

namespace pelmora {

enum AttrId : int {
#define PMR_ATTR(name, ...) A_##name,
#define PMR_BATCH_ATTR(name, ...)
#include "attrs.def"
#undef PMR_ATTR
#undef PMR_BATCH_ATTR
  A_COUNT
};

enum BatchAttrId : int {
#define PMR_ATTR(name, ...)
#define PMR_BATCH_ATTR(name, ...) BA_##name,
#include "attrs.def"
#undef PMR_ATTR
#undef PMR_BATCH_ATTR
  BA_COUNT
};

struct AttrSpec {
  const char* name;
  int type;   // PMR_TYPE_*
  int owner;  // PMR_OWNER_*
  bool settable;
  const char* meaning;
};

const AttrSpec& attr_spec(int id);
const AttrSpec& batch_attr_spec(int id);
// Index of a model attribute by name, ignoring case; -1 when unknown.
int find_attr(std::string_view name);
// As find_attr, but throws "Unknown attribute 'name'" (PMR_ERROR_UNKNOWN_ATTRIBUTE).
int require_attr(const char* name);
int find_batch_attr(std::string_view name);

}  // namespace pelmora
