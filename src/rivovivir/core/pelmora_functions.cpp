// The module functions that act on the default environment and print help.
#include "module/api.h"

namespace rv {
namespace {

RV_FUNCTION(fn_help, "help", CallForm::Args, "(argument=None)", nullptr) {
  raise(PyExc_NotImplementedError, "help");
}

// TODO(doc)
const char* const kDoc_paramHelp = nullptr;

RV_FUNCTION(fn_paramHelp, "paramHelp", CallForm::Args, "(paramname=None)", kDoc_paramHelp) {
  raise(PyExc_NotImplementedError, "paramHelp");
}

// TODO(doc)
const char* const kDoc_system = nullptr;

RV_FUNCTION(fn_system, "system", CallForm::One, "(command)", kDoc_system) {
  raise(PyExc_NotImplementedError, "system");
}

// TODO(doc)
const char* const kDoc_read = nullptr;

RV_FUNCTION(fn_read, "read", CallForm::Args, "(filename, env=None)", kDoc_read) {
  raise(PyExc_NotImplementedError, "read");
}

// TODO(doc)
const char* const kDoc_models = nullptr;

RV_FUNCTION(fn_models, "models", CallForm::None, "()", kDoc_models) {
  raise(PyExc_NotImplementedError, "models");
}

// TODO(doc)
const char* const kDoc_disposeDefaultEnv = nullptr;

RV_FUNCTION(fn_disposeDefaultEnv, "disposeDefaultEnv", CallForm::None, "()", kDoc_disposeDefaultEnv) {
  raise(PyExc_NotImplementedError, "disposeDefaultEnv");
}

// TODO(doc)
const char* const kDoc_getParamInfo = nullptr;

RV_FUNCTION(fn_getParamInfo, "getParamInfo", CallForm::One, "(paramname)", kDoc_getParamInfo) {
  raise(PyExc_NotImplementedError, "getParamInfo");
}

// TODO(doc)
const char* const kDoc_fixTuneParam = nullptr;

RV_FUNCTION(fn_fixTuneParam, "fixTuneParam", CallForm::One, "(paramname)", kDoc_fixTuneParam) {
  raise(PyExc_NotImplementedError, "fixTuneParam");
}

// TODO(doc)
const char* const kDoc_setParam = nullptr;

RV_FUNCTION(fn_setParam, "setParam", CallForm::Args, "(paramname, newvalue)", kDoc_setParam) {
  raise(PyExc_NotImplementedError, "setParam");
}

// TODO(doc)
const char* const kDoc_resetParams = nullptr;

RV_FUNCTION(fn_resetParams, "resetParams", CallForm::None, "()", kDoc_resetParams) {
  raise(PyExc_NotImplementedError, "resetParams");
}

// TODO(doc)
const char* const kDoc_readParams = nullptr;

RV_FUNCTION(fn_readParams, "readParams", CallForm::One, "(filename)", kDoc_readParams) {
  raise(PyExc_NotImplementedError, "readParams");
}

// TODO(doc)
const char* const kDoc_writeParams = nullptr;

RV_FUNCTION(fn_writeParams, "writeParams", CallForm::One, "(filename)", kDoc_writeParams) {
  raise(PyExc_NotImplementedError, "writeParams");
}

}  // namespace
}  // namespace rv
