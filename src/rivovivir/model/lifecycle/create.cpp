// Model: creation of a new library model or adoption of one made
// elsewhere, copy, and disposal with the context-manager protocol.
#include "core/extern.h"
#include "core/handles.h"
#include "core/pelmora.h"
#include "model/attributes/extra_envs.h"
#include "model/fields.h"
#include "model/lifecycle/removal_marks.h"
#include "model/solving/trampolines.h"
#include "module/registry.h"

namespace rv {

namespace {

const char* const kDoc_dispose =
    "\n"
    "    ROUTINE:\n"
    "      dispose()\n"
    "\n"
    "    PURPOSE:\n"
    "      Free all resources associated with this Model object.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.dispose()\n"
    "\n"
    "    NOTES:\n"
    "      After this method is called, this Model object must no longer be used.\n"
    "    ";

const char* const kDoc_close =
    "\n"
    "    ROUTINE:\n"
    "      close()\n"
    "\n"
    "    Synonymous to Model.dispose().\n"
    "    ";

const char* const kDoc_copy =
    "\n"
    "    ROUTINE:\n"
    "      copy()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create a copy of the model.  The copy is a new, independent Model\n"
    "      object on the same environment.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model2 = model.copy()\n"
    "      model2.optimize()\n"
    "    ";

// env._modcnt += delta
void count_model(PyObject* env, long delta) {
  py::object count = checked(PyObject_GetAttr(env, RV_STR("_modcnt")));
  py::object step = checked(PyLong_FromLong(delta));
  py::object updated = checked(PyNumber_Add(count.ptr(), step.ptr()));
  check(PyObject_SetAttr(env, RV_STR("_modcnt"), updated.ptr()));
}

// A field that a constructor stopped early may not have set: None then.
py::object optional_field(PyObject* self, ModelField f) {
  PyObject* v = PyObject_GenericGetAttr(self, field_name(f));
  if (v) return py::reinterpret_steal<py::object>(v);
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
  PyErr_Clear();
  return py::none();
}

py::object call_with_keywords(const char* class_name, py::dict kwargs) {
  py::object cls = global(class_name);
  return checked(PyObject_Call(cls.ptr(), py::tuple().ptr(), kwargs.ptr()));
}

// Detaches the handles of one list: no model, index -1.
void detach_handles(PyObject* self, ElementKind k) {
  ModelField f = list_field(k);
  py::object list = optional_field(self, f);
  if (list.is_none()) return;
  py::object iter = checked(PyObject_GetIter(list.ptr()));
  while (PyObject* h = PyIter_Next(iter.ptr())) {
    py::object owned = py::reinterpret_steal<py::object>(h);
    write_own_cmodel(h, Py_None);
    write_position(h, k, -1);
  }
  if (PyErr_Occurred()) throw PythonError{};
  set_field(self, f, Py_None);
}

RV_MEMBER(model_dunder_init, "Model.__init__", "(self, name='', env=None, cmodel=None)", nullptr) {
  PyObject* self = a.raw(0);
  py::object env = py::reinterpret_borrow<py::object>(a.raw(2));
  PyObject* adopted = a.raw(3);
  set_field(self, ModelField::cmodel, Py_None);
  set_field(self, ModelField::callback, Py_None);
  set_long_field(self, ModelField::updatemode, -1);
  set_long_field(self, ModelField::newranges, 0);
  bool created = adopted == Py_None;
  if (created) {
    if (env.is_none()) env = default_env(true);
    py::object cenv = checked(PyObject_GetAttr(env.ptr(), RV_STR("_cenv")));
    LibraryText name(a.raw(1));
    PMRmodel* made = nullptr;
    int rc = PMRnewmodel(static_cast<PMRenv*>(handle_pointer(cenv.ptr())), &made, name.c_str(), 0,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc) throw PelmoraException(rc, env);
    py::object handle = wrap_handle(made);
    set_field(self, ModelField::cmodel, handle.ptr());
  } else {
    set_field(self, ModelField::cmodel, adopted);
  }
  PMRmodel* model = model_of_handle(get_field(self, ModelField::cmodel).ptr());
  PMRenv* own_env = model ? PMRgetenv(model) : nullptr;
  // The user's environment is recorded together with its count below, so
  // that a construction stopped in between never lowers a count it did
  // not raise.
  set_field(self, ModelField::uenv, Py_None);
  py::dict env_kwargs;
  env_kwargs["cenv"] = wrap_handle(own_env);
  py::object model_env = call_with_keywords("Env", env_kwargs);
  set_field(self, ModelField::env, model_env.ptr());
  for (ElementKind k : kElementKinds) set_field(self, list_field(k), Py_None);
  if (created) checked(PyObject_CallMethodOneArg(self, RV_STR("_Model__setup"), Py_True));
  if (!env.is_none()) {
    count_model(env.ptr(), 1);
    set_field(self, ModelField::uenv, env.ptr());
  }
  py::object params = checked(PyObject_CallOneArg(global("ParamClass").ptr(), model_env.ptr()));
  check(PyObject_GenericSetAttr(self, RV_STR("Params"), params.ptr()));
  check(PyObject_GenericSetAttr(self, RV_STR("params"), params.ptr()));
  check_model_call(PMRsetlogcallbackfunc(model, &logcallbackstub, nullptr), self);
  checked(PyObject_CallMethodNoArgs(self, RV_STR("update")));
  return py::none();
}

RV_MEMBER(model_dunder_del, "Model.__del__", "(self)", nullptr) {
  // An object whose construction stopped before any field has nothing to free.
  PyObject* cmodel = PyObject_GenericGetAttr(a.raw(0), field_name(ModelField::cmodel));
  if (!cmodel) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
    return py::none();
  }
  Py_DECREF(cmodel);
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("close")));
  return py::none();
}

RV_MEMBER(model_dispose, "Model.dispose", "(self)", kDoc_dispose) {
  PyObject* self = a.raw(0);
  py::object cmodel = get_field(self, ModelField::cmodel);
  if (cmodel.is_none()) return py::none();
  if (PMRmodel* model = model_of_handle(cmodel.ptr())) {
    invalidate_extra_envs(model);
    forget_marks(model);
    // Whoever still holds the handle object (a handle made by hand, a
    // matrix handle) now meets a freed model instead of a stale pointer.
    // A handle that was not a model's (adopted by mistake) stays as it was
    // for its owner.
    if (PMRfreemodel(model) == 0) mark_handle_freed(cmodel.ptr());
  }
  set_field(self, ModelField::cmodel, Py_None);
  // The model's own environment went with it.
  py::object model_env = optional_field(self, ModelField::env);
  if (!model_env.is_none()) {
    PyObject* cenv = PyObject_GenericGetAttr(model_env.ptr(), RV_STR("_cenv"));
    if (!cenv) throw PythonError{};
    mark_handle_freed(cenv);
    Py_DECREF(cenv);
  }
  for (ElementKind k : kElementKinds) detach_handles(self, k);
  trim_position_numbers();
  py::object uenv = optional_field(self, ModelField::uenv);
  if (!uenv.is_none()) {
    count_model(uenv.ptr(), -1);
    set_field(self, ModelField::uenv, Py_None);
  }
  return py::none();
}

RV_MEMBER(model_close, "Model.close", "(self)", kDoc_close) {
  return checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("dispose")));
}

RV_MEMBER(model_dunder_enter, "Model.__enter__", "(self)", nullptr) {
  return py::reinterpret_borrow<py::object>(a.raw(0));
}

RV_MEMBER(model_dunder_exit, "Model.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("close")));
  return py::bool_(false);
}

RV_MEMBER(model_copy, "Model.copy", "(self)", kDoc_copy) {
  PyObject* self = a.raw(0);
  PMRmodel* copy = PMRcopymodel(live_model(self));
  if (!copy) throw PelmoraException(-1, "Failed to create copy");
  py::dict kwargs;
  kwargs["cmodel"] = wrap_handle(copy);
  kwargs["env"] = get_field(self, ModelField::uenv);
  return call_with_keywords("Model", kwargs);
}

// copy.copy and copy.deepcopy make a real copy: a shallow one would share
// the library model and free it when collected.
RV_MEMBER(model_dunder_copy, "Model.__copy__", "(self)", nullptr) {
  return checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("copy")));
}

RV_MEMBER(model_dunder_deepcopy, "Model.__deepcopy__", "(self, memo)", nullptr) {
  return checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("copy")));
}

}  // namespace
}  // namespace rv
