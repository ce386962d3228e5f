// Module-level helpers of tuplelist.
#include "module/api.h"

namespace rv {
namespace {

// Only a value of type exactly str is a string here: a str subclass is
// iterated like any other iterable.
RV_FUNCTION(fn_isstr, "__isstr", CallForm::One, "(x)", nullptr) {
  return py::bool_(Py_TYPE(a.raw(0)) == &PyUnicode_Type);
}

}  // namespace
}  // namespace rv
