// Parameters by name: type, enumeration, information, typed writes, resets.
#include <cstring>

#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// Cuts the text to fit and ends it with a terminator: six characters into a size of 4 give n = 3,
// so three characters and the zero byte. A null buffer or a zero size writes nothing; the size
// test must come first, since size - 1 would wrap round to a huge number.
void copy_text(const std::string& text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

extern "C" {

// Returns the type itself and not an error code, so -1 stands for a null name, an unknown name and
// a failed environment alike.
int PMRgetparamtype(PMRenv* env, const char* paramname) {
  int type = -1;
  on_env(env, [&](Environment&) {
    int id = paramname ? find_param(paramname) : -1;
    if (id >= 0) type = static_cast<int>(param_spec(id).type);
  });
  return type;
}

// The count comes back directly; 0 means that the environment check failed.
int PMRgetnumparams(PMRenv* env) {
  int n = 0;
  on_env(env, [&](Environment&) { n = P_COUNT; });
  return n;
}

int PMRgetparamname(PMRenv* env, int i, const char** paramnameP) {
  return on_env(env, [&](Environment&) {
    if (!paramnameP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL name pointer");
    // Valid indexes run from 0 to P_COUNT - 1, so a loop up to PMRgetnumparams meets each name
    // once. The test must stay ahead of param_spec.
    if (i < 0 || i >= P_COUNT) fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Index ", i, " out of range for parameters");
    *paramnameP = param_spec(i).name;
  });
}

int PMRgetparamflags(PMRenv* env, const char* paramname, unsigned int* flagsP) {
  return on_env(env, [&](Environment&) {
    // The name is checked even when flagsP is null, so the call can also serve to test whether a
    // parameter exists.
    int id = require_param(paramname);
    if (flagsP) *flagsP = param_spec(id).flags;
  });
}

// Each output may be null and is then skipped. The table keeps limits and defaults in fields
// shared with the double parameters, hence the casts; the current value comes from the environment
// and not from the table.
int PMRgetintparaminfo(PMRenv* env, const char* paramname, int* valueP, int* minP, int* maxP, int* defP) {
  return on_env(env, [&](Environment& e) {
    int id = require_param(paramname, ParamType::Int);
    const ParamSpec& s = param_spec(id);
    if (valueP) *valueP = e.params.get_int(id);
    if (minP) *minP = static_cast<int>(s.minimum);
    if (maxP) *maxP = static_cast<int>(s.maximum);
    if (defP) *defP = static_cast<int>(s.default_number);
  });
}

int PMRgetdblparaminfo(PMRenv* env, const char* paramname, double* valueP, double* minP, double* maxP,
                       double* defP) {
  return on_env(env, [&](Environment& e) {
    int id = require_param(paramname, ParamType::Double);
    const ParamSpec& s = param_spec(id);
    if (valueP) *valueP = e.params.get_dbl(id);
    if (minP) *minP = s.minimum;
    if (maxP) *maxP = s.maximum;
    if (defP) *defP = s.default_number;
  });
}

// Takes no sizes, so each non-null buffer must have room for PMR_MAX_STRLEN bytes. Longer text is
// cut without an error; PMRgetlongstrparam tells the full length.
int PMRgetstrparaminfo(PMRenv* env, const char* paramname, char* value, char* def) {
  return on_env(env, [&](Environment& e) {
    int id = require_param(paramname, ParamType::String);
    copy_text(e.params.get_str(id), value, PMR_MAX_STRLEN);
    copy_text(param_spec(id).default_text, def, PMR_MAX_STRLEN);
  });
}

int PMRgetlongstrparam(PMRenv* env, const char* paramname, char* value, int size, int* lengthP) {
  return on_env(env, [&](Environment& e) {
    int id = require_param(paramname, ParamType::String);
    const std::string& text = e.params.get_str(id);
    // Tested while still signed: a negative size cast to size_t would become a huge one.
    if (size > 0) copy_text(text, value, static_cast<size_t>(size));
    // The full length without the terminator, whatever was copied: ten characters with size 4 copy
    // three and report 10. A caller can ask with size 0 first and then allocate length + 1.
    if (lengthP) *lengthP = static_cast<int>(text.size());
  });
}

int PMRsetintparam(PMRenv* env, const char* paramname, int value) {
  // require_param is evaluated as an argument, so a name it rejects throws before set_int_param is
  // entered.
  return on_env(env, [&](Environment& e) { e.set_int_param(require_param(paramname, ParamType::Int), value); });
}

int PMRsetdblparam(PMRenv* env, const char* paramname, double value) {
  return on_env(env,
                [&](Environment& e) { e.set_dbl_param(require_param(paramname, ParamType::Double), value); });
}

int PMRsetstrparam(PMRenv* env, const char* paramname, const char* value) {
  return on_env(env, [&](Environment& e) {
    int id = require_param(paramname, ParamType::String);
    // Checked after the name, so that the message can name the parameter as the table spells it.
    // Only null is refused here; an empty string goes on to set_str_param.
    if (!value) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value for parameter ", param_spec(id).name);
    e.set_str_param(id, value);
  });
}

int PMRfixtuneparam(PMRenv* env, const char* paramname) {
  // No ParamType is given, unlike in the typed setters, so this call asks for no particular type.
  return on_env(env, [&](Environment& e) { e.params.fix_for_tuning(require_param(paramname)); });
}

int PMRresetparams(PMRenv* env) {
  return on_env(env, [](Environment& e) { e.reset_params(); });
}

}  // extern "C"
