// What the derivations share: the model-kind test and element names.
#include "derived/derived.h"

namespace pelmora::derived {

bool has_integer_columns(const Columns& v) {
  for (char t : v.type)
    if (t != 'C') return true;
  return false;
}

std::string element_name(const std::string& name, const char* prefix, int index) {
  return name.empty() ? cat(prefix, index) : name;
}

}  // namespace pelmora::derived
