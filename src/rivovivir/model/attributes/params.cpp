// Model: the solver parameters of one model. They live in the model's own
// environment (the Env in `_env`), so a change here reaches neither the
// environment the model was made in nor any other model.
#include "core/env.h"
#include "core/pelmora.h"
#include "model/fields.h"
#include "module/registry.h"

namespace rv {

namespace {

const char* const kDoc_getParamInfo =
    "\n"
    "    ROUTINE:\n"
    "      getParamInfo(paramname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Get information on a model parameter.  The name may contain the\n"
    "      wildcards '*' and '?'; when it matches several parameters (or none),\n"
    "      their names are printed and None is returned.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      paramname (string): Name of the parameter\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (name, type, value, minimum, maximum, default) holding the\n"
    "      parameter's name, its type (int, float or str), its current value,\n"
    "      its smallest and largest allowed values and its default value.\n"
    "\n"
    "    EXAMPLE:\n"
    "      print(model.getParamInfo(\"TimeLimit\"))\n"
    "      name, ptype, value, lo, hi, default = model.getParamInfo(\"Threads\")\n"
    "    ";

const char* const kDoc_setParam =
    "\n"
    "    ROUTINE:\n"
    "      setParam(paramname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set a model parameter to a new value.  Only this model is affected;\n"
    "      other models and the environment it was created in keep their\n"
    "      settings.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      paramname (string): Name of the parameter; it may hold the wildcards\n"
    "        '*' and '?' as long as it matches exactly one parameter\n"
    "      newval: New value of the parameter; the string \"default\" restores\n"
    "        its default value\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setParam(\"TimeLimit\", 60.0)\n"
    "      model.setParam(PMR.Param.Threads, 2)\n"
    "      model.setParam(\"MIPGap\", \"default\")\n"
    "    ";

const char* const kDoc_resetParams =
    "\n"
    "    ROUTINE:\n"
    "      resetParams()\n"
    "\n"
    "    PURPOSE:\n"
    "      Reset all parameters of this model to their default values.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.resetParams()\n"
    "    ";

// The Env over the model's own environment. A disposed model's parameters
// are gone with it: PelmoraError(0, "Model has already been freed").
py::object model_env(PyObject* self) {
  live_model(self);
  return get_field(self, ModelField::env);
}

RV_MEMBER(model_setParam, "Model.setParam", "(self, paramname, newval)", kDoc_setParam) {
  py::object env = model_env(a.raw(0));
  checked(PyObject_CallMethodObjArgs(env.ptr(), RV_STR("setParam"), a.raw(1), a.raw(2), nullptr));
  return py::none();
}

RV_MEMBER(model_fixTuneParam, "Model.fixTuneParam", "(self, paramname)", nullptr) {
  py::object env = model_env(a.raw(0));
  checked(PyObject_CallMethodOneArg(env.ptr(), RV_STR("fixTuneParam"), a.raw(1)));
  return py::none();
}

RV_MEMBER(model_getParamInfo, "Model.getParamInfo", "(self, paramname)", kDoc_getParamInfo) {
  PyObject* self = a.raw(0);
  PyObject* paramname = a.raw(1);
  py::object env = model_env(self);
  py::object names = param_list(env.ptr(), paramname);
  Py_ssize_t n = PyList_GET_SIZE(names.ptr());
  if (n > 1) {
    // No blank after the colon: the list follows at once.
    py::object text = checked(PyUnicode_FromFormat("Matching parameters:%R", names.ptr()));
    checked(PyObject_CallMethodOneArg(self, RV_STR("_splitlongmessage"), text.ptr()));
    return py::none();
  }
  if (n == 0) {
    py::object text = checked(PyUnicode_FromFormat("No parameters matching '%S' found", paramname));
    checked(PyObject_CallMethodOneArg(self, RV_STR("message"), text.ptr()));
    return py::none();
  }
  py::object info = param_info(env.ptr(), PyList_GET_ITEM(names.ptr(), 0));
  // The flags (the seventh entry) stay inside.
  return checked(PySequence_GetSlice(info.ptr(), 0, 6));
}

RV_MEMBER(model_resetParams, "Model.resetParams", "(self)", kDoc_resetParams) {
  PyObject* self = a.raw(0);
  py::object env = model_env(self);
  checked(PyObject_CallMethodNoArgs(env.ptr(), RV_STR("resetParams")));
  // After pelmora.interactive() a model of the default environment keeps
  // its log file, which the reset has cleared.
  py::object interactive = global("pelmora").attr("_pelmora__interactive");
  int on = PyObject_IsTrue(interactive.ptr());
  check(on);
  if (on && get_field(self, ModelField::uenv).ptr() == default_env(false).ptr())
    checked(PyObject_CallMethod(env.ptr(), "setParam", "ss", "LogFile", "pelmora.log"));
  return py::none();
}

}  // namespace
}  // namespace rv
