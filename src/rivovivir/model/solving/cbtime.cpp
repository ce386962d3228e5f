// Model: the callback-time steering calls and queries (terminate,
// cbProceed, cbStopOneMultiObj, cbGet, cbGetNodeRel, cbGetSolution).
#include "core/extern.h"
#include "core/handles.h"
#include "elements/handle_kinds.h"
#include "model/solving/callback_state.h"
#include "model/solving/coldata_map.h"
#include "model/fields.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kDoc_terminate =
    "\n"
    "    ROUTINE:\n"
    "      terminate()\n"
    "\n"
    "    PURPOSE:\n"
    "      Request that the running optimization stop as soon as possible.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      def mycallback(model, where):\n"
    "          if where == PMR.Callback.MIP:\n"
    "              if model.cbGet(PMR.Callback.MIP_SOLCNT) > 10:\n"
    "                  model.terminate()\n"
    "\n"
    "      model.optimize(mycallback)\n"
    "\n"
    "    NOTES:\n"
    "      Besides from a callback, this method can be called from another Python\n"
    "      thread while optimize() runs.  The model's Status attribute tells\n"
    "      afterwards that the solve was interrupted.\n"
    "    ";

const char* const kDoc_cbProceed =
    "\n"
    "    ROUTINE:\n"
    "      cbProceed()\n"
    "\n"
    "    PURPOSE:\n"
    "      From inside a callback, request that the optimizer move on from its\n"
    "      current phase to the next one.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      def mycallback(model, where):\n"
    "          if where == PMR.Callback.MIP:\n"
    "              if model.cbGet(PMR.Callback.MIP_SOLCNT) > 0:\n"
    "                  model.cbProceed()\n"
    "\n"
    "      model.optimize(mycallback)\n"
    "    ";

const char* const kDoc_cbStopOneMultiObj =
    "\n"
    "    ROUTINE:\n"
    "      cbStopOneMultiObj(objnum)\n"
    "\n"
    "    PURPOSE:\n"
    "      From inside a callback of a multi-objective solve, stop the\n"
    "      optimization of one objective; the optimizer then continues with the\n"
    "      next one.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      objnum (int): Number of the objective whose optimization is stopped.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      def mycallback(model, where):\n"
    "          if where == PMR.Callback.MULTIOBJ:\n"
    "              objcnt = model.cbGet(PMR.Callback.MULTIOBJ_OBJCNT)\n"
    "              if model.cbGet(PMR.Callback.MULTIOBJ_SOLCNT) > 5:\n"
    "                  model.cbStopOneMultiObj(objcnt)\n"
    "\n"
    "      model.optimize(mycallback)\n"
    "    ";

// Works on the model and not on callback data, so no running callback is needed, unlike the cb
// methods below.
RV_MEMBER(model_terminate, "Model.terminate", "(self)", kDoc_terminate) {
  PMRterminate(live_model(a.raw(0)));
  return py::none();
}

RV_MEMBER(model_cbProceed, "Model.cbProceed", "(self)", kDoc_cbProceed) {
  PyObject* self = a.raw(0);
  py::object cb = model_callback(self);
  // live_cbdata raises before the library is reached when no callback runs. The phase is not
  // tested here, so a refusal for that reason can only come from the library's return code.
  check_model_call(PMRcbproceed(live_cbdata(cb.ptr())), self);
  return py::none();
}

RV_MEMBER(model_cbStopOneMultiObj, "Model.cbStopOneMultiObj", "(self, objnum)", kDoc_cbStopOneMultiObj) {
  PyObject* self = a.raw(0);
  py::object cb = model_callback(self);
  void* cbdata = live_cbdata(cb.ptr());
  PMRmodel* model = live_model(self);
  // Converted after the liveness test, so a call outside a callback reports that first, even when
  // the argument is bad as well.
  int objnum = to_c_int(a.raw(1));
  check_model_call(PMRcbstoponemultiobj(model, cbdata, objnum), self);
  return py::none();
}

// Asks the library for the type behind `what` first, then reads into a variable of just that type.
// PMRcbget gets an untyped address, so a wrong match would write the wrong number of bytes.
RV_MEMBER(model_cbGet, "Model.cbGet", "(self, what)", nullptr) {
  PyObject* self = a.raw(0);
  py::object cb = model_callback(self);
  void* cbdata = live_cbdata(cb.ptr());
  int what = to_c_int(a.raw(1));
  int type = 0, size = 0;
  check_model_call(PMRgetcbwhatinfo(cbdata, what, &type, &size), self);
  // Each branch below has room for a single value, so array data must be turned away before the
  // read.
  if (size == 1) throw PelmoraException(0, "Array data requested from cbGet()");
  int where = callback_where(cb.ptr());
  // Kept outside the switch so that a failed read can break out to the common throw at the end.
  int rc = 0;
  switch (type) {
    case PMR_TYPE_INT: {
      int value = 0;
      if ((rc = PMRcbget(cbdata, where, what, &value))) break;
      return checked(PyLong_FromLong(value));
    }
    case PMR_TYPE_DOUBLE: {
      double value = 0.0;
      if ((rc = PMRcbget(cbdata, where, what, &value))) break;
      return checked(PyFloat_FromDouble(value));
    }
    case PMR_TYPE_STRING: {
      const char* value = nullptr;  // the library's own text
      // The library stores a pointer to its text here and copies no characters, so there is no
      // buffer to size. A null pointer reads as empty text.
      if ((rc = PMRcbget(cbdata, where, what, &value))) break;
      return library_text(value ? value : "");
    }
    default:
      throw PelmoraException(0, "Unsupported data type of callback data requested from cbGet()");
  }
  // Reached only by a failed PMRcbget: successful reads return and the default case throws.
  throw PelmoraException(rc, "Callback error");
}

RV_MEMBER(model_cbGetNodeRel, "Model.cbGetNodeRel", "(self, vars)", nullptr) {
  PyObject* self = a.raw(0);
  py::object cb = model_callback(self);
  void* cbdata = live_cbdata(cb.ptr());
  require_where(cb.ptr(), {"MIPNODE"}, "where != PMR.Callback.MIPNODE");
  // `_noderel` caches the whole vector, so asking for variables one at a time reads the library
  // once. Since any value but None is reused, it must be None again when the callback for another
  // node begins.
  py::object values = checked(PyObject_GetAttr(cb.ptr(), RV_STR("_noderel")));
  if (values.is_none()) {
    values = fetch_vector(cb.ptr(), cbdata, callback_code_value("MIPNODE_REL"), "Node relaxation not available");
    // Stored before the variables are looked up, so a bad `vars` argument does not cost a second
    // fetch.
    check(PyObject_SetAttr(cb.ptr(), RV_STR("_noderel"), values.ptr()));
  }
  // Picks by column: with values [0.0, 0.5, 1.0], the variable in column 1 gives 0.5.
  return map_coldata(values.ptr(), a.raw(1), RV_STR("d"), self);
}

// Serves two phases through one cache, `_sol`, which follows the same rule as `_noderel`: None
// means not fetched yet. The phase matters only for the first fetch, where it selects the code to
// ask for.
RV_MEMBER(model_cbGetSolution, "Model.cbGetSolution", "(self, vars)", nullptr) {
  PyObject* self = a.raw(0);
  py::object cb = model_callback(self);
  void* cbdata = live_cbdata(cb.ptr());
  require_where(cb.ptr(), {"MIPSOL", "MULTIOBJ"}, "where != PMR.Callback.MIPSOL");
  py::object values = checked(PyObject_GetAttr(cb.ptr(), RV_STR("_sol")));
  if (values.is_none()) {
    py::object where = checked(PyObject_GetAttr(cb.ptr(), RV_STR("_where")));
    // require_where has let only MIPSOL and MULTIOBJ through, so a where that is not MIPSOL must
    // be MULTIOBJ.
    int at_mipsol = PyObject_RichCompareBool(where.ptr(), callback_code("MIPSOL").ptr(), Py_EQ);
    // An error result of -1 would otherwise select MIPSOL_SOL.
    check(at_mipsol);
    int what = callback_code_value(at_mipsol ? "MIPSOL_SOL" : "MULTIOBJ_SOL");
    values = fetch_vector(cb.ptr(), cbdata, what, "Failed to retrieve solution in callback");
    check(PyObject_SetAttr(cb.ptr(), RV_STR("_sol"), values.ptr()));
  }
  return map_coldata(values.ptr(), a.raw(1), RV_STR("d"), self);
}

}  // namespace
}  // namespace rv
