// Element counts behind the attribute lists.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_attrlist, "__attrlist", CallForm::Args, "(cmodel, type)", nullptr) {
  raise(PyExc_NotImplementedError, "__attrlist");
}

}  // namespace
}  // namespace rv
