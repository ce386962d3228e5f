// multidict: splits a dict of lists into a key list and dicts.
#include "module/api.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_multidict = nullptr;

RV_FUNCTION(fn_multidict, "multidict", CallForm::One, "(data)", kDoc_multidict) {
  raise(PyExc_NotImplementedError, "multidict");
}

}  // namespace
}  // namespace rv
