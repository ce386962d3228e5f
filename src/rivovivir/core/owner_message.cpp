// Where PelmoraError finds the library's message for an owner object. The
// message is read when the error is made, right after the failed call, so
// it is the owner's last error.
#include "core/owner_message.h"

#include "core/extern.h"
#include "core/handles.h"

#include <pelmora_c.h>

namespace rv {

namespace {

bool is_instance_of(PyObject* obj, const char* class_name) {
  py::object cls = global(class_name);
  int r = PyObject_IsInstance(obj, cls.ptr());
  check(r);
  return r == 1;
}

// The message of an environment owner (Env, Batch); `no_handle` when the
// environment was never made.
py::object environment_message(PyObject* owner, const char* no_handle) {
  py::object cenv = checked(PyObject_GetAttr(owner, RV_STR("_cenv")));
  if (cenv.is_none()) return py::str(no_handle);
  auto* env = static_cast<PMRenv*>(handle_pointer(cenv.ptr()));
  return library_text(PMRgeterrormsg(env));
}

const char* const kModelOwners[] = {"Model", "Var",  "Constr",  "SOS",
                                    "QConstr", "MVar", "MConstr", "MQConstr"};

}  // namespace

py::object owner_message(PyObject* owner) {
  if (is_instance_of(owner, "Env")) return environment_message(owner, "Failed to create environment");
  if (is_instance_of(owner, "Batch"))
    return environment_message(owner, "Failed to create batch request");
  for (const char* kind : kModelOwners) {
    if (!is_instance_of(owner, kind)) continue;
    py::object cmodel = checked(PyObject_GetAttr(owner, RV_STR("_cmodel")));
    // A freed model has no message of its own to give.
    if (cmodel.is_none()) return py::str("Model has already been freed");
    auto* model = static_cast<PMRmodel*>(handle_pointer(cmodel.ptr()));
    return library_text(PMRgetmerrormsg(model));
  }
  return py::none();
}

}  // namespace rv
