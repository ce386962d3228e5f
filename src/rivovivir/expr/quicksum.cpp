// quicksum: the fast sum of many terms into one expression.
#include "module/api.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_quicksum = nullptr;

RV_FUNCTION(fn_quicksum, "quicksum", CallForm::One, "(list)", kDoc_quicksum) {
  raise(PyExc_NotImplementedError, "quicksum");
}


}  // namespace
}  // namespace rv
