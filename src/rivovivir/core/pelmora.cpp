// pelmora: the default environment and the process-wide state around it.
#include "core/pelmora.h"

#include "core/console.h"
#include "core/extern.h"
#include "core/env.h"
#include "core/handles.h"
#include "model/solving/solve_shutdown.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

// The state lives in the first three class attributes, which the methods share. The flag listed as
// __interactive is read and set below under its mangled name, _pelmora__interactive.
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
  // The flag is read only while _getdefaultenv makes an environment. Setting it later changes
  // nothing until the default environment has been disposed of and made again.
  check(PyObject_SetAttrString(a.raw(0), "_pelmora__interactive", Py_True));
  return py::none();
}

RV_MEMBER(pelmora_internal_getdefaultenv, "pelmora._getdefaultenv", "(self, create=True)", nullptr) {
  PyObject* cls = a.raw(0);
  py::object current = checked(PyObject_GetAttrString(cls, "_defaultenv"));
  // PyObject_IsTrue gives -1 on an error, which would count as true below, so it is checked first.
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
    // Stored only once Env has been built: if that throws, the attribute stays None and the next
    // call tries again.
    check(PyObject_SetAttrString(cls, "_defaultenv", current.ptr()));
  }
  return current;
}

RV_MEMBER(pelmora_internal_getmodels, "pelmora._getmodels", "(self)", nullptr) {
  // The module keeps no registry: the loaded models are the live ones bound
  // to names in the main program.
  PyObject* main = PyDict_GetItemString(PyImport_GetModuleDict(), "__main__");  // borrowed
  if (!main) raise(PyExc_KeyError, "__main__");
  // getmembers gives (name, value) pairs sorted by name. A model bound to two names therefore
  // appears twice, and one held only in a list or a local variable is not found.
  py::object members = global("inspect").attr("getmembers")(py::handle(main));
  py::object model_class = global("Model");
  py::list found;
  py::object iter = checked(PyObject_GetIter(members.ptr()));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object pair = py::reinterpret_steal<py::object>(raw);
    py::object value = checked(PySequence_GetItem(pair.ptr(), 1));
    int is_model = PyObject_IsInstance(value.ptr(), model_class.ptr());
    check(is_model);
    if (!is_model) continue;
    py::object cmodel = checked(PyObject_GetAttr(value.ptr(), RV_STR("_cmodel")));
    // A model whose _cmodel is None has been freed and is left out.
    if (!cmodel.is_none()) found.append(pair);
  }
  // The loop also ends when the iterator fails, which only the error indicator shows.
  if (PyErr_Occurred()) throw PythonError{};
  return std::move(found);
}

RV_MEMBER(pelmora_internal_cleanup, "pelmora._cleanup", "()", nullptr) {
  // Solves still running on other threads stop before anything is freed.
  stop_running_solves();
  py::object cls = global("pelmora");
  // Set before the environment is closed, so that code run by the closing already sees the flag.
  check(PyObject_SetAttrString(cls.ptr(), "_exiting", Py_True));
  return cls.attr("disposeDefaultEnv")();
}

RV_MEMBER(pelmora_version, "pelmora.version", "(self)", nullptr) {
  int major = 0, minor = 0, technical = 0;
  PMRversion(&major, &minor, &technical);
  return py::make_tuple(major, minor, technical);
}

RV_MEMBER(pelmora_platform, "pelmora.platform", "(self)", nullptr) {
  const char* text = PMRplatform();
  // PyBytes_FromString needs a non-null pointer, so a null answer is replaced first.
  py::object raw = checked(PyBytes_FromString(text ? text : ""));
  return bytes_to_string(raw.ptr());
}

RV_MEMBER(pelmora_internal_iscontainer, "pelmora._iscontainer", "(self)", nullptr) {
  return py::int_(PMRisContainer());
}

// A name holding "*" or "?" is expanded against the file system.
bool has_wildcard(PyObject* name) {
  for (const char* mark : {"*", "?"}) {
    // Uses the object's own find method: "model*.mps" gives 5 for "*" and returns true, while
    // "model.mps" gives -1 for both marks.
    py::object at = checked(PyObject_CallMethod(name, "find", "s", mark));
    long pos = PyLong_AsLong(at.ptr());
    // -1 is both find's answer for "not there" and the error value of PyLong_AsLong; the error
    // indicator decides.
    if (pos == -1 && PyErr_Occurred()) throw PythonError{};
    if (pos >= 0) return true;
  }
  return false;
}

RV_MEMBER(pelmora_read, "pelmora.read", "(self, modelname, env=None)", nullptr) {
  py::object modelname = py::reinterpret_borrow<py::object>(a.raw(1));
  if (has_wildcard(modelname.ptr())) {
    // Sorted, so that which file is read does not depend on the file system.
    py::object matches = checked(PySequence_List(global("glob").attr("glob")(modelname).ptr()));
    check(PyList_Sort(matches.ptr()));
    Py_ssize_t count = PyObject_Length(matches.ptr());
    if (count < 0) throw PythonError{};
    if (count == 0) {
      py::object line =
          checked(PyUnicode_FromFormat("No file matching '%S' found", modelname.ptr()));
      print_values({line});
      throw PelmoraException(0, "Unable to read model");
    }
    // Only the first match is read: with b.mps and a.mps in the directory, that is a.mps.
    modelname = checked(PySequence_GetItem(matches.ptr(), 0));
  }
  py::object env = py::reinterpret_borrow<py::object>(a.raw(2));
  // The default environment is made here if there is none yet, and only when the caller passed no
  // environment.
  if (env.is_none()) env = default_env(true);
  PMRenv* cenv = env_pointer(env.ptr());
  // A named object, because it owns the bytes that c_str() points to and they must outlive the
  // library call.
  LibraryText filename(modelname.ptr());
  PMRmodel* model = nullptr;
  if (PMRreadmodel(cenv, filename.c_str(), &model)) {
    // The message is fetched right after the failed call, while it is still the environment's last
    // one. It is printed; the exception carries a general text only.
    print_values({library_text(PMRgeterrormsg(cenv))});
    throw PelmoraException(0, "Unable to read model");
  }
  // The call can succeed without giving a model; the result is then None, not an error.
  if (!model) return py::none();
  py::dict kwargs;
  kwargs["cmodel"] = wrap_handle(model);
  kwargs["env"] = env;
  return checked(PyObject_Call(global("Model").ptr(), py::tuple().ptr(), kwargs.ptr()));
}

RV_MEMBER(pelmora_models, "pelmora.models", "(self)", nullptr) {
  // Goes through _getmodels, so the list covers only models bound to names in the main program.
  py::object models = loaded_models();
  Py_ssize_t n = PyObject_Length(models.ptr());
  if (n < 0) throw PythonError{};
  if (n == 0) {
    print_values({py::str("No models currently loaded")});
    return py::none();
  }
  print_values({py::str("Currently loaded models:")});
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object pair = checked(PySequence_GetItem(models.ptr(), i));
    py::object name = checked(PySequence_GetItem(pair.ptr(), 0));
    py::object model = checked(PySequence_GetItem(pair.ptr(), 1));
    print_values({name, py::str(":"), model});
  }
  return py::none();
}

RV_MEMBER(pelmora_disposeDefaultEnv, "pelmora.disposeDefaultEnv", "(self)", nullptr) {
  PyObject* cls = a.raw(0);
  py::object current = checked(PyObject_GetAttrString(cls, "_defaultenv"));
  if (!current.is_none()) {
    // Closed first, cleared second: if close throws, the attribute still holds the environment.
    // Once it is None, a second call does nothing and _getdefaultenv may make a new environment.
    current.attr("close")();
    check(PyObject_SetAttrString(cls, "_defaultenv", Py_None));
  }
  return py::none();
}

}  // namespace

py::object default_env(bool create) {
  py::object cls = global("pelmora");
  // With create false the result is None when no default environment exists, so such a caller must
  // check for it.
  return checked(PyObject_CallMethod(cls.ptr(), "_getdefaultenv", "O", create ? Py_True : Py_False));
}

py::object loaded_models() {
  py::object cls = global("pelmora");
  return checked(PyObject_CallMethodNoArgs(cls.ptr(), RV_STR("_getmodels")));
}

}  // namespace rv
