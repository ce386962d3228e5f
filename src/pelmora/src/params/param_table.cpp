/*
 * Expands the parameter definitions into a table indexed by parameter id, and keeps each set of
 * values in vectors indexed the same way. Callers turn a name into an id once, through a
 * case-insensitive index, and then read and write by id. The accessors check neither the id nor
 * its type, so the -1 of an unknown name must not reach them.
 */
#include "params/param_table.h"

#include <cmath>
#include <unordered_map>

#include "core/errors.h"

namespace pelmora {
namespace {

// The enum of ids expands the same list, so entry i describes id i; each macro must fill the
// fields in ParamSpec's order.
const ParamSpec kSpecs[] = {
#define PMR_INT_PARAM(name, lo, hi, def, flags, effect, meaning) \
  {#name, ParamType::Int, double(lo), double(hi), double(def), "", flags, ParamEffect::effect, meaning},
#define PMR_DBL_PARAM(name, lo, hi, def, flags, effect, meaning) \
  {#name, ParamType::Double, double(lo), double(hi), double(def), "", flags, ParamEffect::effect, meaning},
#define PMR_STR_PARAM(name, def, flags, effect, meaning) \
  {#name, ParamType::String, 0, 0, 0, def, flags, ParamEffect::effect, meaning},
#include "params.def"
#undef PMR_INT_PARAM
#undef PMR_DBL_PARAM
#undef PMR_STR_PARAM
};
static_assert(sizeof kSpecs / sizeof kSpecs[0] == P_COUNT, "parameter table and ids disagree");

const std::unordered_map<std::string, int>& index_by_lower_name() {
  // Built on the first call and only read afterwards; initialisation of a local static is
  // thread-safe.
  static const std::unordered_map<std::string, int> index = [] {
    std::unordered_map<std::string, int> m;
    for (int i = 0; i < P_COUNT; ++i) m.emplace(lower_ascii(kSpecs[i].name), i);
    return m;
  }();
  return index;
}

const char* type_word(ParamType type) {
  switch (type) {
    case ParamType::Int: return "int";
    case ParamType::Double: return "double";
    case ParamType::String: return "string";
  }
  return "?";
}

}  // namespace

const ParamSpec& param_spec(int id) { return kSpecs[id]; }

int find_param(std::string_view name) {
  const auto& index = index_by_lower_name();
  auto it = index.find(lower_ascii(name));
  return it == index.end() ? -1 : it->second;
}

int require_param(const char* name) {
  if (!name) fail(PMR_ERROR_NULL_ARGUMENT, "NULL parameter name");
  int id = find_param(name);
  if (id < 0) fail(PMR_ERROR_UNKNOWN_PARAMETER, "Unknown parameter '", name, "'");
  return id;
}

int require_param(const char* name, ParamType type) {
  int id = require_param(name);
  if (kSpecs[id].type != type)
    fail(PMR_ERROR_UNKNOWN_PARAMETER, "Parameter '", kSpecs[id].name, "' is of type ", type_word(kSpecs[id].type),
         ", not ", type_word(type));
  return id;
}

// The vectors get their full size first, since reset() assigns by index.
ParamValues::ParamValues() : numbers_(P_COUNT), texts_(P_COUNT), tune_fixed_(P_COUNT, 0) { reset(); }

void ParamValues::reset() {
  for (int i = 0; i < P_COUNT; ++i) {
    numbers_[i] = kSpecs[i].default_number;
    texts_[i] = kSpecs[i].default_text;
    // A reset also drops the tuning marks, not just the values.
    tune_fixed_[i] = 0;
  }
}

void ParamValues::set_int(int id, int value) {
  const ParamSpec& s = kSpecs[id];
  if (value < s.minimum || value > s.maximum)
    fail(PMR_ERROR_VALUE_OUT_OF_RANGE, "Value ", value, " out of range for parameter ", s.name, " (minimum ",
         static_cast<long long>(s.minimum), ", maximum ", static_cast<long long>(s.maximum), ")");
  // A double holds a 32-bit int exactly, so get_int's cast gives back the same value.
  numbers_[id] = value;
}

void ParamValues::set_dbl(int id, double value) {
  const ParamSpec& s = kSpecs[id];
  // Anything at or beyond +-1e100 is infinity and is kept as +-1e100.
  if (value >= 1e100) value = 1e100;
  // Clamping comes before the range check, so an infinite value passes where the limit is 1e100:
  // INFINITY becomes 1e100, which is not above it.
  if (value <= -1e100) value = -1e100;
  // NaN needs its own test because both comparisons are false for it.
  if (std::isnan(value) || value < s.minimum || value > s.maximum)
    fail(PMR_ERROR_VALUE_OUT_OF_RANGE, "Value ", value, " out of range for parameter ", s.name, " (minimum ",
         s.minimum, ", maximum ", s.maximum, ")");
  numbers_[id] = value;
}

void ParamValues::set_str(int id, std::string value) { texts_[id] = std::move(value); }

}  // namespace pelmora
