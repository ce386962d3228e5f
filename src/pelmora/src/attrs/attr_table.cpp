/*
 * Builds the model and batch attribute tables from attrs.def and finds their rows by name. The
 * file is included once per table, with the other kind's macro expanding to nothing, so each table
 * keeps the order of its enum and an id is a plain array index. Name lookups go through lower-case
 * maps made on first use.
 */
#include "attrs/attr_table.h"

#include <string>
#include <unordered_map>

#include "core/errors.h"

namespace pelmora {
namespace {

const AttrSpec kAttrs[] = {
#define PMR_ATTR(name, type, owner, settable, meaning) {#name, type, owner, settable != 0, meaning},
#define PMR_BATCH_ATTR(name, ...)
#include "attrs.def"
#undef PMR_ATTR
#undef PMR_BATCH_ATTR
};
// Catches a row count that differs from the enum's; an id past the table would read outside it.
static_assert(sizeof kAttrs / sizeof kAttrs[0] == A_COUNT, "attribute table and ids disagree");

const AttrSpec kBatchAttrs[] = {
#define PMR_ATTR(name, ...)
#define PMR_BATCH_ATTR(name, type, meaning) {#name, type, PMR_OWNER_MODEL, false, meaning},
#include "attrs.def"
#undef PMR_ATTR
#undef PMR_BATCH_ATTR
};

// emplace keeps the first entry, so of two names that differ only in case the later one could not
// be found.
template <size_t N>
std::unordered_map<std::string, int> lower_index(const AttrSpec (&specs)[N]) {
  std::unordered_map<std::string, int> m;
  for (size_t i = 0; i < N; ++i) m.emplace(lower_ascii(specs[i].name), static_cast<int>(i));
  return m;
}

}  // namespace

// No range check: a -1 from find_attr must be caught before it gets here.
const AttrSpec& attr_spec(int id) { return kAttrs[id]; }
const AttrSpec& batch_attr_spec(int id) { return kBatchAttrs[id]; }

int find_attr(std::string_view name) {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const auto index = lower_index(kAttrs);
  auto it = index.find(lower_ascii(name));
  return it == index.end() ? -1 : it->second;
}

int require_attr(const char* name) {
  if (!name) fail(PMR_ERROR_NULL_ARGUMENT, "NULL attribute name");
  int id = find_attr(name);
  if (id < 0) fail(PMR_ERROR_UNKNOWN_ATTRIBUTE, "Unknown attribute '", name, "'");
  return id;
}

int find_batch_attr(std::string_view name) {
  static const auto index = lower_index(kBatchAttrs);
  auto it = index.find(lower_ascii(name));
  return it == index.end() ? -1 : it->second;
}

}  // namespace pelmora
