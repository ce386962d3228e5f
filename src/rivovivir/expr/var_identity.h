// Which terms of an expression name the same variable, for merging them.
#pragma once

#include "module/api.h"

#include <climits>
#include <cstddef>
#include <functional>
#include <vector>

namespace rv {

// A numbered variable of a live model is (model handle, index); any other
// variable (awaiting an update, removed, removal pending, model gone) is
// known only by its handle object, so two such handles never merge.
struct VarKey {
  PyObject* owner;
  long index;
  bool operator==(const VarKey& o) const { return owner == o.owner && index == o.index; }
  bool operator<(const VarKey& o) const {
    return owner != o.owner ? std::less<PyObject*>()(owner, o.owner) : index < o.index;
  }
};

struct VarKeyHash {
  size_t operator()(const VarKey& k) const {
    return std::hash<const void*>()(k.owner) * 31u + std::hash<long>()(k.index);
  }
};

class VarKeys {
 public:
  // Reads the handle's `_colno` and `_cmodel` (checked attribute reads).
  VarKey key(PyObject* var);

 private:
  std::vector<py::object> held_;  // keeps the key objects alive
};

}  // namespace rv
