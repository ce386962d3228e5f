// Model: the concurrent and multi-objective environments of a model. The
// library keeps them with the model; each request wraps the pointer it
// gives in a new Env that owns nothing.
#include "core/handles.h"
#include "model/attributes/extra_envs.h"
#include "model/fields.h"
#include "module/registry.h"

#include <unordered_map>
#include <vector>

namespace rv {

namespace {

// Hands a model's concurrent and multi-objective environments to Python as Env objects, and makes
// those objects unusable once the library drops the environments. extra_env fetches an
// environment, wraps its pointer in a handle, builds an Env around that handle and records the
// handle in a registry keyed by model. discard has the library drop one kind and then marks the
// recorded handles of that kind as freed; invalidate_extra_envs marks both kinds without calling
// the library. The four Model members only choose the kind with a bool.
const char* const kDoc_getConcurrentEnv =
    "\n"
    "    ROUTINE:\n"
    "      getConcurrentEnv(num)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve a concurrent environment.  Use it to set by hand the\n"
    "      parameters of the individual solves that the concurrent optimizer\n"
    "      runs for an LP model.  For n concurrent solves, call this method with\n"
    "      the numbers 0 through n-1.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      num (int): Concurrent environment number.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      An Env object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env0 = model.getConcurrentEnv(0)\n"
    "      env1 = model.getConcurrentEnv(1)\n"
    "      env0.setParam(\"Method\", 0)\n"
    "      env1.setParam(\"Method\", 1)\n"
    "      model.optimize()\n"
    "    ";

const char* const kDoc_discardConcurrentEnvs =
    "\n"
    "    ROUTINE:\n"
    "      discardConcurrentEnvs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Discard the concurrent environments created with getConcurrentEnv(),\n"
    "      so that the concurrent optimizer returns to its default behaviour.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env0 = model.getConcurrentEnv(0)\n"
    "      env1 = model.getConcurrentEnv(1)\n"
    "      env0.setParam(\"Method\", 0)\n"
    "      env1.setParam(\"Method\", 1)\n"
    "      model.optimize()\n"
    "      model.discardConcurrentEnvs()\n"
    "    ";

const char* const kDoc_getMultiobjEnv =
    "\n"
    "    ROUTINE:\n"
    "      getMultiobjEnv(num)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve a multiobj environment.  Use it to set the parameters that\n"
    "      the multi-objective optimizer applies to the objectives of one\n"
    "      priority.  For n priority levels, call this method with the numbers 0\n"
    "      through n-1.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      num (int): Multiobj environment number.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      An Env object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env0 = model.getMultiobjEnv(0)\n"
    "      env1 = model.getMultiobjEnv(1)\n"
    "      env0.setParam(\"Method\", 0)\n"
    "      env1.setParam(\"Method\", 1)\n"
    "      model.optimize()\n"
    "    ";

const char* const kDoc_discardMultiobjEnvs =
    "\n"
    "    ROUTINE:\n"
    "      discardMultiobjEnvs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Discard the multiobj environments created with getMultiobjEnv(), so\n"
    "      that the multi-objective optimizer returns to its default behaviour.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      env0 = model.getMultiobjEnv(0)\n"
    "      env1 = model.getMultiobjEnv(1)\n"
    "      env0.setParam(\"Method\", 0)\n"
    "      env1.setParam(\"Method\", 1)\n"
    "      model.optimize()\n"
    "      model.discardMultiobjEnvs()\n"
    "    ";

// The handle objects of the wrappers handed out, per model and kind. Only
// touched with the interpreter lock held; never destroyed, so no reference
// is released after the interpreter has gone.
struct HandedOut {
  // One entry per successful request, not per environment: asking twice for number 0 records two
  // handles, and each must be marked when the environments go.
  std::vector<py::object> concurrent;
  std::vector<py::object> multiobj;
};

// The key is the bare model pointer, so an entry has to be erased when its model goes. Otherwise a
// later model at the same address would find the old handles.
std::unordered_map<PMRmodel*, HandedOut>& handed_out() {
  static auto* registry = new std::unordered_map<PMRmodel*, HandedOut>();
  return *registry;
}

// Marking comes before clearing. Dropping the references alone would leave an Env that still holds
// its handle with an unmarked, stale pointer.
void mark_all(std::vector<py::object>& handles) {
  for (py::object& h : handles) mark_handle_freed(h.ptr());
  handles.clear();
}

// Checks the model before the number, so a disposed model is reported first, whatever num is. A
// request that fails at any step up to the making of the Env leaves the registry unchanged.
py::object extra_env(PyObject* self, PyObject* num, bool concurrent) {
  PMRmodel* model = live_model(self);
  py::object zero = checked(PyLong_FromLong(0));
  // The comparison is made on the Python object, before the conversion to a C int, so even a
  // negative number too large for an int, such as -2**40, gets the message below.
  int negative = PyObject_RichCompareBool(num, zero.ptr(), Py_LT);
  // A failed comparison, such as a str against 0, returns -1. Without this check that -1 would
  // count as true and be reported as a negative number.
  check(negative);
  if (negative) throw PelmoraException(-1, "Environment number must be non-negative");
  int n = to_c_int(num);
  PMRenv* env = concurrent ? PMRgetconcurrentenv(model, n) : PMRgetmultiobjenv(model, n);
  if (!env) return py::none();
  py::object cenv = wrap_handle(env);
  py::dict kwargs;
  kwargs["cenv"] = cenv;
  // Env takes the handle by keyword, with an empty tuple for the positional arguments. cenv stays
  // alive here because the same handle object is recorded below.
  py::object wrapper = checked(PyObject_Call(global("Env").ptr(), py::tuple().ptr(), kwargs.ptr()));
  // The subscript creates an empty entry on the model's first request; later requests of either
  // kind share it.
  HandedOut& h = handed_out()[model];
  (concurrent ? h.concurrent : h.multiobj).push_back(std::move(cenv));
  return wrapper;
}

// The model must still be live. Once the library call returns, the recorded pointers of that kind
// are stale, so their handles are marked before control goes back to the Python caller.
void discard(PyObject* self, bool concurrent) {
  PMRmodel* model = live_model(self);
  if (concurrent) {
    PMRdiscardconcurrentenvs(model);
  } else {
    PMRdiscardmultiobjenvs(model);
  }
  auto it = handed_out().find(model);
  // No entry means that there is no handle to mark. The library call above has been made all the
  // same.
  if (it == handed_out().end()) return;
  mark_all(concurrent ? it->second.concurrent : it->second.multiobj);
  // The entry stays while the other kind still has handles. After two getConcurrentEnv calls and
  // one getMultiobjEnv call, discarding the concurrent ones leaves an entry with one multiobj
  // handle.
  if (it->second.concurrent.empty() && it->second.multiobj.empty()) handed_out().erase(it);
}

RV_MEMBER(model_getConcurrentEnv, "Model.getConcurrentEnv", "(self, num)", kDoc_getConcurrentEnv) {
  return extra_env(a.raw(0), a.raw(1), true);
}

RV_MEMBER(model_discardConcurrentEnvs, "Model.discardConcurrentEnvs", "(self)",
          kDoc_discardConcurrentEnvs) {
  discard(a.raw(0), true);
  return py::none();
}

RV_MEMBER(model_getMultiobjEnv, "Model.getMultiobjEnv", "(self, num)", kDoc_getMultiobjEnv) {
  return extra_env(a.raw(0), a.raw(1), false);
}

RV_MEMBER(model_discardMultiobjEnvs, "Model.discardMultiobjEnvs", "(self)",
          kDoc_discardMultiobjEnvs) {
  discard(a.raw(0), false);
  return py::none();
}

}  // namespace

// Takes the bare pointer and uses it only as a key, never passing it to the library. A second
// call, or one for a model with nothing handed out, does nothing.
void invalidate_extra_envs(PMRmodel* model) {
  auto it = handed_out().find(model);
  if (it == handed_out().end()) return;
  mark_all(it->second.concurrent);
  mark_all(it->second.multiobj);
  handed_out().erase(it);
}

}  // namespace rv
