// pelmora: the default environment and the process-wide state around it.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kpelmoraClass{
    "pelmora",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Value, "__interactive", "False"},
        {Binding::Value, "_defaultenv", "None"},
        {Binding::Value, "_exiting", "False"},
        {Binding::ClassMethod, "interactive"},
        {Binding::ClassMethod, "_getdefaultenv"},
        {Binding::ClassMethod, "_getmodels"},
        {Binding::AtexitHook, "_cleanup"},
        {Binding::ClassMethod, "version"},
        {Binding::ClassMethod, "platform"},
        {Binding::ClassMethod, "_iscontainer"},
        {Binding::ClassMethod, "read"},
        {Binding::ClassMethod, "models"},
        {Binding::ClassMethod, "disposeDefaultEnv"},
    },
};
const ClassRegistration kRegistration(kpelmoraClass);

RV_MEMBER(pelmora_interactive, "pelmora.interactive", "(self)", nullptr) {
  check(PyObject_SetAttrString(a.raw(0), "_pelmora__interactive", Py_True));
  return py::none();
}

RV_MEMBER(pelmora_internal_getdefaultenv, "pelmora._getdefaultenv", "(self, create=True)", nullptr) {
  PyObject* cls = a.raw(0);
  py::object current = checked(PyObject_GetAttrString(cls, "_defaultenv"));
  int create = PyObject_IsTrue(a.raw(1));
  check(create);
  if (current.is_none() && create) {
    py::object interactive = checked(PyObject_GetAttrString(cls, "_pelmora__interactive"));
    int is_interactive = PyObject_IsTrue(interactive.ptr());
    check(is_interactive);
    py::dict kwargs;
    kwargs["logfilename"] = is_interactive ? "pelmora.log" : "";
    kwargs["isDefault"] = true;
    current = checked(PyObject_Call(global("Env").ptr(), py::tuple().ptr(), kwargs.ptr()));
    check(PyObject_SetAttrString(cls, "_defaultenv", current.ptr()));
  }
  return current;
}

RV_MEMBER(pelmora_internal_getmodels, "pelmora._getmodels", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "pelmora._getmodels");
}

RV_MEMBER(pelmora_internal_cleanup, "pelmora._cleanup", "()", nullptr) {
  py::object cls = global("pelmora");
  check(PyObject_SetAttrString(cls.ptr(), "_exiting", Py_True));
  return cls.attr("disposeDefaultEnv")();
}

RV_MEMBER(pelmora_version, "pelmora.version", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "pelmora.version");
}

RV_MEMBER(pelmora_platform, "pelmora.platform", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "pelmora.platform");
}

RV_MEMBER(pelmora_internal_iscontainer, "pelmora._iscontainer", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "pelmora._iscontainer");
}

RV_MEMBER(pelmora_read, "pelmora.read", "(self, modelname, env=None)", nullptr) {
  raise(PyExc_NotImplementedError, "pelmora.read");
}

RV_MEMBER(pelmora_models, "pelmora.models", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "pelmora.models");
}

RV_MEMBER(pelmora_disposeDefaultEnv, "pelmora.disposeDefaultEnv", "(self)", nullptr) {
  PyObject* cls = a.raw(0);
  py::object current = checked(PyObject_GetAttrString(cls, "_defaultenv"));
  if (!current.is_none()) {
    current.attr("close")();
    check(PyObject_SetAttrString(cls, "_defaultenv", Py_None));
  }
  return py::none();
}

}  // namespace
}  // namespace rv
