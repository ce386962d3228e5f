// Module-level helpers of tuplelist.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_isstr, "__isstr", CallForm::One, "(x)", nullptr) {
  raise(PyExc_NotImplementedError, "__isstr");
}

}  // namespace
}  // namespace rv
