// ParamClass: the Params object of a model, parameters as attributes.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kParamClassClass{
    "ParamClass",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "_getChangeList"},
    },
};
const ClassRegistration kRegistration(kParamClassClass);

RV_MEMBER(paramclass_dunder_init, "ParamClass.__init__", "(self, env)", nullptr) {
  raise(PyExc_NotImplementedError, "ParamClass.__init__");
}

RV_MEMBER(paramclass_dunder_repr, "ParamClass.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "ParamClass.__repr__");
}

RV_MEMBER(paramclass_dunder_dir, "ParamClass.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "ParamClass.__dir__");
}

RV_MEMBER(paramclass_dunder_getattr, "ParamClass.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "ParamClass.__getattr__");
}

RV_MEMBER(paramclass_dunder_setattr, "ParamClass.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "ParamClass.__setattr__");
}

RV_MEMBER(paramclass_internal_getChangeList, "ParamClass._getChangeList", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "ParamClass._getChangeList");
}

}  // namespace
}  // namespace rv
