// The names addVars hands to the library: one NUL-terminated ASCII string
// per variable, packed in one store, or none at all.
#pragma once

#include "module/api.h"

#include <string>
#include <vector>

namespace rv {

class VariableNames {
 public:
  // From the option `name` (null when absent) over the keys: no names for
  // "" or None; prefix[key] for a text, or for a list or dict whose first
  // and last names agree; otherwise one name per key. OverflowError for a
  // character of code 128 or more; PelmoraError(PMR.ERROR_OUT_OF_MEMORY,
  // model) when the store cannot be allocated.
  VariableNames(PyObject* model, PyObject* keys, PyObject* option);

  // The name pointers in key order, or null when no variable has a name.
  const char* const* pointers() const { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  void add_prefixed(PyObject* prefix_obj, const std::string& prefix, PyObject* key);
  void add_listed(PyObject* name);
  void finish();

  std::vector<char> store_;
  std::vector<size_t> starts_;
  std::vector<const char*> pointers_;
  std::string key_;  // scratch for one key text
};

}  // namespace rv
