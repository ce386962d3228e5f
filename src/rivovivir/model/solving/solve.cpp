// Model: solving and tuning. optimize and computeIIS hand a user callback
// to the library through the callback map; they and tune release the
// interpreter lock for the library call. A signal handler that raises
// during any of them stops the solve, and the exception is raised after it.
#include "core/extern.h"
#include "core/handles.h"
#include "elements/handle_kinds.h"
#include "model/fields.h"
#include "model/solving/ctrl_c_hold.h"
#include "model/solving/solve_interrupts.h"
#include "model/solving/solve_shutdown.h"
#include "model/solving/trampolines.h"
#include "module/errors.h"
#include "module/registry.h"

#include <cstdint>

namespace rv {
namespace {

const char* const kDoc_optimize =
    "\n"
    "    ROUTINE:\n"
    "      optimize(callback)\n"
    "\n"
    "    PURPOSE:\n"
    "      Optimize the model.  Pending modifications are applied first.  When\n"
    "      the solve ends, the result is available through the model's\n"
    "      attributes (Status, ObjVal, X and so on).\n"
    "\n"
    "    ARGUMENTS:\n"
    "      callback (function, optional): A function of two arguments, model and\n"
    "        where, that the optimizer calls at regular points of the solve\n"
    "        (default is no callback).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.optimize()\n"
    "\n"
    "      def mycallback(model, where):\n"
    "          if where == PMR.Callback.MIP:\n"
    "              print(model.cbGet(PMR.Callback.MIP_OBJBST))\n"
    "\n"
    "      model.optimize(mycallback)\n"
    "\n"
    "    NOTES:\n"
    "      The callback must be a plain function (made with def or lambda); a\n"
    "      bound method or any other callable is refused.  The callback runs\n"
    "      on the thread that called optimize.  An exception raised inside the\n"
    "      callback is reported but does not stop the solve; a KeyboardInterrupt\n"
    "      or SystemExit stops it as Ctrl-C does (the callback is not called\n"
    "      again), and optimize raises it once the solve has ended.\n"
    "    ";

const char* const kDoc_computeIIS =
    "\n"
    "    ROUTINE:\n"
    "      computeIIS(callback)\n"
    "\n"
    "    PURPOSE:\n"
    "      Compute an irreducible inconsistent subsystem (IIS) of an infeasible\n"
    "      model.  Pending modifications are applied first.  The result is\n"
    "      available through the IIS attributes (IISConstr, IISLB, IISUB, ...).\n"
    "\n"
    "    ARGUMENTS:\n"
    "      callback (function, optional): A function of two arguments, model and\n"
    "        where, that is called during the computation (default is no\n"
    "        callback).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.computeIIS()\n"
    "      for c in model.getConstrs():\n"
    "          if c.IISConstr:\n"
    "              print(c.ConstrName)\n"
    "    ";

const char* const kDoc_tune =
    "\n"
    "    ROUTINE:\n"
    "      tune()\n"
    "\n"
    "    PURPOSE:\n"
    "      Run the parameter tuning tool on the model.  Pending modifications\n"
    "      are applied first.  The number of settings found is available as the\n"
    "      model attribute TuneResultCount.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.tune()\n"
    "      if model.TuneResultCount > 0:\n"
    "          model.getTuneResult(0)\n"
    "          model.optimize()\n"
    "    ";

const char* const kDoc_getTuneResult =
    "\n"
    "    ROUTINE:\n"
    "      getTuneResult(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the parameter settings of one tuning result and apply them\n"
    "      to the parameters of this model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Number of the tuning result (0 is the best one).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.tune()\n"
    "      model.getTuneResult(0)\n"
    "      model.optimize()\n"
    "    ";

using SolveCall = int (*)(PMRmodel*);

// Model.update(), through the method so that a subclass's override runs.
void update(PyObject* self) { checked(PyObject_CallMethodNoArgs(self, RV_STR("update"))); }

// The callback map's key of a library model.
py::object map_key(PMRmodel* model) {
  return checked(PyLong_FromLongLong(static_cast<long long>(reinterpret_cast<intptr_t>(model))));
}

// The map entry of a key, None when it has none.
py::object map_entry(PyObject* map, PyObject* key) {
  PyObject* entry = PyObject_GetItem(map, key);
  if (entry) return py::reinterpret_steal<py::object>(entry);
  if (!PyErr_ExceptionMatches(PyExc_KeyError)) throw PythonError{};
  PyErr_Clear();
  return py::none();
}

// Raises the failure to take the callback down, with the solve's own
// failure (if any) as the exception it occurred after.
[[noreturn]] void raise_takedown_failure(const SolveResult& solved, int clear_rc, PyObject* self) {
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  if (solved.rc) {
    py::object message = library_text(solved.message.c_str());
    raise_pelmora_error(solved.rc, message.ptr());
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb) PyException_SetTraceback(value, tb);
  }
  raise_pelmora_error(clear_rc, self);
  if (value) {
    PyObject *type2, *value2, *tb2;
    PyErr_Fetch(&type2, &value2, &tb2);
    PyErr_NormalizeException(&type2, &value2, &tb2);
    PyException_SetContext(value2, value);  // steals the reference
    PyErr_Restore(type2, value2, tb2);
    Py_XDECREF(type);
    Py_XDECREF(tb);
  }
  throw PythonError{};
}

// optimize and computeIIS: the callback installed for the solve (with the
// model in the callback map) and taken down after it.
py::object solve_with_callback(PyObject* self, PyObject* callback, SolveCall solve) {
  CtrlCHold hold;
  update(self);
  py::object wrapper = py::none();
  if (PyFunction_Check(callback)) {
    PyObject* args[] = {self, callback};
    wrapper = checked(PyObject_Vectorcall(global("CallbackClass").ptr(), args, 2, nullptr));
  } else if (callback != Py_None) {
    throw PelmoraException(-1, "Callback argument must be a function");
  }
  PMRmodel* model = live_model(self);
  InterruptWatch interrupts;
  py::object map, key;
  bool installed = !wrapper.is_none();
  // The library's callback is set (or cleared) before anything of the
  // model's changes: a model being solved refuses it, and a solve already
  // running (on another thread, or around a callback that calls this) keeps
  // the callback it has.
  if (installed) {
    map = global("__modelmap");
    key = map_key(model);
    py::object entry = map_entry(map.ptr(), key.ptr());
    check(PyObject_SetItem(map.ptr(), key.ptr(), self));
    if (int rc = PMRsetcallbackfunc(model, &callbackstub, nullptr)) {
      // Nothing was installed: the map and the model are as they were.
      check(PyObject_SetItem(map.ptr(), key.ptr(), entry.ptr()));
      throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
    }
  } else if (int rc = PMRsetcallbackfunc(model, nullptr, nullptr)) {
    throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
  }
  set_field(self, ModelField::callback, wrapper.ptr());
  PMRsetsignal(model);
  release_spare_handles();
  SolveResult solved = solve_unlocked(model, [solve, model] { return solve(model); });
  // Disposed meanwhile (by a signal handler or another thread): the solve
  // was stopped and its library model freed when it returned.
  if (installed && model_of_handle(get_field(self, ModelField::cmodel).ptr()) != model)
    check(PyObject_SetItem(map.ptr(), key.ptr(), Py_None));
  raise_if_freed(self, model, interrupts);
  if (!installed) {
    raise_if_forked(solved);
    interrupts.raise_caught();
    if (solved.rc) raise_solve_failure(solved, self);
    return py::none();
  }
  check(PyObject_SetItem(map.ptr(), key.ptr(), Py_None));
  if (int clear_rc = PMRsetcallbackfunc(model, nullptr, nullptr)) raise_takedown_failure(solved, clear_rc, self);
  raise_if_forked(solved);
  interrupts.raise_caught();
  if (solved.rc) raise_solve_failure(solved, nullptr);
  return py::none();
}

RV_MEMBER(model_optimize, "Model.optimize", "(self, callback=None)", kDoc_optimize) {
  return solve_with_callback(a.raw(0), a.raw(1), PMRoptimize);
}

RV_MEMBER(model_computeIIS, "Model.computeIIS", "(self, callback=None)", kDoc_computeIIS) {
  return solve_with_callback(a.raw(0), a.raw(1), PMRcomputeIIS);
}

RV_MEMBER(model_tune, "Model.tune", "(self)", kDoc_tune) {
  PyObject* self = a.raw(0);
  CtrlCHold hold;
  update(self);
  PMRmodel* model = live_model(self);
  InterruptWatch interrupts;
  PMRsetsignal(model);
  SolveResult tuned = solve_unlocked(model, [model] { return PMRtunemodel(model); });
  raise_if_freed(self, model, interrupts);
  raise_if_forked(tuned);
  interrupts.raise_caught();
  if (tuned.rc) raise_solve_failure(tuned, self);
  return py::none();
}

RV_MEMBER(model_getTuneResult, "Model.getTuneResult", "(self, i)", kDoc_getTuneResult) {
  PyObject* self = a.raw(0);
  PMRmodel* model = live_model(self);
  int i = to_c_int(a.raw(1));
  check_model_call(PMRgettuneresult(model, i), self);
  return py::none();
}

}  // namespace
}  // namespace rv
