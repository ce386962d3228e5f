// ParamClass: the Params object of a model. Parameters of one environment
// read and written as attributes; names beginning with an underscore are
// ordinary instance attributes.
#include "core/env.h"
#include "core/param_overview.h"
#include "core/text_form.h"
#include "module/registry.h"

namespace rv {
namespace {

// kParamClassClass holds this function rather than a finished text, so the overview is built when
// the function is called.
std::string params_doc() { return parameter_overview(ParamOverview::ModelParams); }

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
    params_doc,
};
// Must stay below kParamClassClass: objects in one file are initialized in order, and this one
// takes the definition.
const ClassRegistration kRegistration(kParamClassClass);

// The Env behind the object, read from the instance dictionary so that a
// missing field is an AttributeError rather than a parameter lookup.
py::object params_env(PyObject* self) {
  // A plain attribute lookup would fall back to __getattr__ when the field is missing; that calls
  // params_env again, without end.
  return checked(PyObject_GenericGetAttr(self, RV_STR("_ParamClass__env")));
}

RV_MEMBER(paramclass_dunder_init, "ParamClass.__init__", "(self, env)", nullptr) {
  // The leading underscore matters: __setattr__ stores such a name on the instance, while any
  // other name would go to setParam on an environment that is not there yet.
  check(PyObject_SetAttr(a.raw(0), RV_STR("_ParamClass__env"), a.raw(1)));
  return py::none();
}

RV_MEMBER(paramclass_dunder_repr, "ParamClass.__repr__", "(self)", nullptr) {
  return text_form("rivovivir.ParamClass", [&]() -> py::object {
    // The parameters of a disposed model are gone with it.
    py::object env = params_env(a.raw(0));
    if (!env_is_open(env.ptr())) return py::str("<rivovivir.ParamClass: invalid or closed state>");
    py::object changes = checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("_getChangeList")));
    return checked(PyUnicode_FromFormat("<rivovivir.ParamClass: %S>", changes.ptr()));
  });
}

RV_MEMBER(paramclass_dunder_dir, "ParamClass.__dir__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object env = params_env(self);
  py::object params = checked(PyObject_CallMethod(env.ptr(), "_paramlist", "s", "*"));
  py::object names = checked(PyList_New(0));
  py::object iter = checked(PyObject_GetIter(params.ptr()));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object name = py::reinterpret_steal<py::object>(raw);
    // The list takes its own reference, so the temporary str may go at the end of the statement.
    check(PyList_Append(names.ptr(), checked(PyObject_Str(name.ptr())).ptr()));
  }
  // PyIter_Next gives null both at the end and on an error; only the error indicator tells them
  // apart.
  if (PyErr_Occurred()) throw PythonError{};
  // Asks the type, not the object: dir() of the object would come back to this method.
  py::object class_names = checked(PyObject_Dir(reinterpret_cast<PyObject*>(Py_TYPE(self))));
  py::object dict = checked(PyObject_GenericGetDict(self, nullptr));
  py::object own_names = checked(PyDict_Keys(dict.ptr()));
  names = checked(PySequence_InPlaceConcat(names.ptr(), class_names.ptr()));
  names = checked(PySequence_InPlaceConcat(names.ptr(), own_names.ptr()));
  // The set drops names found in more than one source but has no order, hence the sort afterwards.
  py::object unique = checked(PySet_New(names.ptr()));
  py::object result = checked(PySequence_List(unique.ptr()));
  check(PyList_Sort(result.ptr()));
  return result;
}

RV_MEMBER(paramclass_dunder_getattr, "ParamClass.__getattr__", "(self, name)", nullptr) {
  py::object env = params_env(a.raw(0));
  py::object info =
      checked(PyObject_CallMethodOneArg(env.ptr(), RV_STR("_getParamInfo"), a.raw(1)));
  // Python calls __getattr__ only after the normal lookup has failed. AttributeError is what
  // hasattr() and getattr() with a default expect for an unknown name.
  if (info.is_none()) raise_format(PyExc_AttributeError, "No parameter named '%S'", a.raw(1));
  return checked(PySequence_GetItem(info.ptr(), 2));
}

RV_MEMBER(paramclass_dunder_setattr, "ParamClass.__setattr__", "(self, name, value)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* name = a.raw(1);
  // The length is tested before the first character is read, since an empty name has none. Empty
  // names and names that are not text go on to setParam.
  if (PyUnicode_Check(name) && PyUnicode_GET_LENGTH(name) > 0 &&
      PyUnicode_READ_CHAR(name, 0) == '_') {
    check(PyObject_GenericSetAttr(self, name, a.raw(2)));
    return py::none();
  }
  py::object env = params_env(self);
  // Setting MIPGap to 0.0 becomes env.setParam("MIPGap", 0.0); the result is dropped and a failure
  // is thrown.
  checked(PyObject_CallMethodObjArgs(env.ptr(), RV_STR("setParam"), name, a.raw(2), nullptr));
  return py::none();
}

RV_MEMBER(paramclass_internal_getChangeList, "ParamClass._getChangeList", "(self)", nullptr) {
  py::object env = params_env(a.raw(0));
  return param_change_list(env.ptr());
}

}  // namespace
}  // namespace rv
