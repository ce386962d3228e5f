// Env: an environment of the solver library with its parameters and log.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kEnvClass{
    "Env",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__del__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__enter__"},
        {Binding::Method, "__exit__"},
        {Binding::Method, "_paramlist"},
        {Binding::Method, "_message"},
        {Binding::Method, "_getParamInfo"},
        {Binding::Method, "_getCommStats"},
        {Binding::Method, "__setone"},
        {Binding::Method, "setParam"},
        {Binding::Method, "fixTuneParam"},
        {Binding::Method, "resetParams"},
        {Binding::Method, "readParams"},
        {Binding::Method, "writeParams"},
        {Binding::Method, "start"},
        {Binding::Method, "dispose"},
        {Binding::Method, "close"},
    },
};
const ClassRegistration kRegistration(kEnvClass);

// TODO(doc)
const char* const kDoc_setParam = nullptr;

// TODO(doc)
const char* const kDoc_resetParams = nullptr;

// TODO(doc)
const char* const kDoc_readParams = nullptr;

// TODO(doc)
const char* const kDoc_writeParams = nullptr;

// TODO(doc)
const char* const kDoc_dispose = nullptr;

// TODO(doc)
const char* const kDoc_close = nullptr;

RV_MEMBER(env_dunder_init, "Env.__init__", "(self, logfilename='', empty=False, params=None, cenv=None, isDefault=False)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.__init__");
}

RV_MEMBER(env_dunder_del, "Env.__del__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.__del__");
}

RV_MEMBER(env_dunder_repr, "Env.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.__repr__");
}

RV_MEMBER(env_dunder_enter, "Env.__enter__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.__enter__");
}

RV_MEMBER(env_dunder_exit, "Env.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.__exit__");
}

RV_MEMBER(env_internal_paramlist, "Env._paramlist", "(self, paramname)", nullptr) {
  raise(PyExc_NotImplementedError, "Env._paramlist");
}

RV_MEMBER(env_internal_message, "Env._message", "(self, msg)", nullptr) {
  raise(PyExc_NotImplementedError, "Env._message");
}

RV_MEMBER(env_internal_getParamInfo, "Env._getParamInfo", "(self, paramname)", nullptr) {
  raise(PyExc_NotImplementedError, "Env._getParamInfo");
}

RV_MEMBER(env_internal_getCommStats, "Env._getCommStats", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Env._getCommStats");
}

RV_MEMBER(env_private_setone, "Env.__setone", "(self, paraminfo, newval)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.__setone");
}

RV_MEMBER(env_setParam, "Env.setParam", "(self, paramname, newval)", kDoc_setParam) {
  raise(PyExc_NotImplementedError, "Env.setParam");
}

RV_MEMBER(env_fixTuneParam, "Env.fixTuneParam", "(self, paramname)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.fixTuneParam");
}

RV_MEMBER(env_resetParams, "Env.resetParams", "(self)", kDoc_resetParams) {
  raise(PyExc_NotImplementedError, "Env.resetParams");
}

RV_MEMBER(env_readParams, "Env.readParams", "(self, filename)", kDoc_readParams) {
  raise(PyExc_NotImplementedError, "Env.readParams");
}

RV_MEMBER(env_writeParams, "Env.writeParams", "(self, filename)", kDoc_writeParams) {
  raise(PyExc_NotImplementedError, "Env.writeParams");
}

RV_MEMBER(env_start, "Env.start", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Env.start");
}

RV_MEMBER(env_dispose, "Env.dispose", "(self)", kDoc_dispose) {
  raise(PyExc_NotImplementedError, "Env.dispose");
}

RV_MEMBER(env_close, "Env.close", "(self)", kDoc_close) {
  raise(PyExc_NotImplementedError, "Env.close");
}

}  // namespace
}  // namespace rv
