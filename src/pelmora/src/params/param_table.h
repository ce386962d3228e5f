// The parameter table (from tables/params.def) and a set of parameter values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

enum ParamId : int {
#define PMR_INT_PARAM(name, ...) P_##name,
#define PMR_DBL_PARAM(name, ...) P_##name,
#define PMR_STR_PARAM(name, ...) P_##name,
#include "params.def"
#undef PMR_INT_PARAM
#undef PMR_DBL_PARAM
#undef PMR_STR_PARAM
  P_COUNT
};

enum class ParamType { Int = 1, Double = 2, String = 3 };

// Whether the library (or the module) acts on a parameter, or only stores it.
enum class ParamEffect { READ, NO_EFFECT };

struct ParamSpec {
  const char* name;
  ParamType type;
  double minimum, maximum, default_number;
  const char* default_text;
  unsigned flags;
  ParamEffect effect;
  const char* meaning;
};

const ParamSpec& param_spec(int id);
// Index of a parameter by name, ignoring case; -1 when unknown.
int find_param(std::string_view name);
// As find_param, but throws "Unknown parameter 'name'" (PMR_ERROR_UNKNOWN_PARAMETER).
int require_param(const char* name);
// As require_param, and throws when the parameter has another type.
int require_param(const char* name, ParamType type);

// The values of every parameter, plus the parameters fixed for tuning.
class ParamValues {
 public:
  ParamValues();
  int get_int(int id) const { return static_cast<int>(numbers_[id]); }
  double get_dbl(int id) const { return numbers_[id]; }
  const std::string& get_str(int id) const { return texts_[id]; }
  // Range-checked writes (PMR_ERROR_VALUE_OUT_OF_RANGE).
  void set_int(int id, int value);
  void set_dbl(int id, double value);
  void set_str(int id, std::string value);
  void reset();
  void fix_for_tuning(int id) { tune_fixed_[id] = 1; }
  bool fixed_for_tuning(int id) const { return tune_fixed_[id] != 0; }

 private:
  std::vector<double> numbers_;
  std::vector<std::string> texts_;
  std::vector<char> tune_fixed_;
};

}  // namespace pelmora
