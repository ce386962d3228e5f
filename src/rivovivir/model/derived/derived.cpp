// Model: new models derived from a model (relaxed, fixed, presolved, dual,
// feasibility, linearized, single-scenario) and the feasibility relaxation.
#include "core/handles.h"
#include "expr/expr_support.h"
#include "model/building/build_support.h"
#include "model/building/element_args.h"
#include "model/fields.h"
#include "model/solving/ctrl_c_hold.h"
#include "model/solving/solve_interrupts.h"
#include "model/solving/solve_shutdown.h"
#include "module/registry.h"

#include <optional>
#include <vector>

namespace rv {
namespace {

// Each help text is the last argument of its RV_MEMBER entry. What it says about pending
// modifications must agree with the update_first flag that the entry hands to derived_model: true
// for presolve and dualize, false for the others.
const char* const kDoc_relax =
    "\n"
    "    ROUTINE:\n"
    "      relax()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create the continuous relaxation of the model, in which the\n"
    "      integrality restrictions of the variables are dropped.  This model is\n"
    "      not changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The relaxed model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      r = model.relax()\n"
    "      r.optimize()\n"
    "    ";

const char* const kDoc_fixed =
    "\n"
    "    ROUTINE:\n"
    "      fixed()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create the fixed model of a MIP: a continuous model in which the\n"
    "      integer variables are fixed at their values in the current solution.\n"
    "      This model is not changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The fixed model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.optimize()\n"
    "      f = model.fixed()\n"
    "      f.optimize()\n"
    "    ";

const char* const kDoc_presolve =
    "\n"
    "    ROUTINE:\n"
    "      presolve()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create the presolved version of the model.  Pending modifications are\n"
    "      applied first; the model itself is not otherwise changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The presolved model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      p = model.presolve()\n"
    "      p.printStats()\n"
    "    ";

const char* const kDoc_dualize =
    "\n"
    "    ROUTINE:\n"
    "      dualize()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create the dual of a continuous model.  Pending modifications are\n"
    "      applied first; the model itself is not otherwise changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The dual model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      d = model.dualize()\n"
    "      d.optimize()\n"
    "    ";

const char* const kDoc_feasibility =
    "\n"
    "    ROUTINE:\n"
    "      feasibility()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create the feasibility version of the model, which serves to find a\n"
    "      feasible solution of this model rather than an optimal one.  This\n"
    "      model is not changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The feasibility model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      f = model.feasibility()\n"
    "      f.optimize()\n"
    "    ";

const char* const kDoc_linearize =
    "\n"
    "    ROUTINE:\n"
    "      linearize()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create a linearized version of the model.  This model is not\n"
    "      changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The linearized model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      lin = model.linearize()\n"
    "      lin.optimize()\n"
    "    ";

const char* const kDoc_singleScenarioModel =
    "\n"
    "    ROUTINE:\n"
    "      singleScenarioModel()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create a model that holds a single scenario of a multi-scenario\n"
    "      model; the parameter ScenarioNumber selects the scenario.  This model\n"
    "      is not changed.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The single-scenario model, a new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setParam(\"ScenarioNumber\", 1)\n"
    "      s = model.singleScenarioModel()\n"
    "      s.optimize()\n"
    "    ";

// The result of 0 described here is the early return of feasRelaxS with both flags false; in that
// case the library is not asked for a relaxation.
const char* const kDoc_feasRelaxS =
    "\n"
    "    ROUTINE:\n"
    "      feasRelaxS(relaxobjtype, minrelax, vrelax, crelax)\n"
    "\n"
    "    PURPOSE:\n"
    "      Turn the model into its feasibility relaxation: variable bounds and\n"
    "      linear constraints may be violated, and the objective minimizes the\n"
    "      violation.  In this simple form every bound (vrelax) and every linear\n"
    "      constraint (crelax) may be relaxed, all at penalty 1.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      relaxobjtype (int): Measure of the violation:\n"
    "        PMR.FEASRELAX_LINEAR (sum of violations), PMR.FEASRELAX_QUADRATIC\n"
    "        (sum of squared violations) or PMR.FEASRELAX_CARDINALITY (number of\n"
    "        violations)\n"
    "      minrelax (bool): When True, the relaxed model also optimizes the\n"
    "        original objective among the solutions of least violation\n"
    "      vrelax (bool): Whether variable bounds may be violated\n"
    "      crelax (bool): Whether linear constraints may be violated\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The objective value of the relaxation as the optimizer reports it\n"
    "      (0 when nothing may be relaxed).\n"
    "\n"
    "    EXAMPLE:\n"
    "      if model.Status == PMR.INFEASIBLE:\n"
    "          model.feasRelaxS(PMR.FEASRELAX_LINEAR, False, True, True)\n"
    "          model.optimize()\n"
    "\n"
    "    NOTES:\n"
    "      The model is changed in place; pending modifications are applied\n"
    "      first.  Keep a copy (model.copy()) if the original is still needed.\n"
    "    ";

// A penalty list is matched to its element list by position, so penalty i belongs to element i and
// the two lengths must agree. None is allowed in place of a penalty list.
const char* const kDoc_feasRelax =
    "\n"
    "    ROUTINE:\n"
    "      feasRelax(relaxobjtype, minrelax, vars, lbpen, ubpen, constrs, rhspen)\n"
    "\n"
    "    PURPOSE:\n"
    "      Turn the model into its feasibility relaxation: the listed variable\n"
    "      bounds and linear constraints may be violated, each at its own\n"
    "      penalty, and the objective minimizes the weighted violation.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      relaxobjtype (int): Measure of the violation: PMR.FEASRELAX_LINEAR,\n"
    "        PMR.FEASRELAX_QUADRATIC or PMR.FEASRELAX_CARDINALITY\n"
    "      minrelax (bool): When True, the relaxed model also optimizes the\n"
    "        original objective among the solutions of least violation\n"
    "      vars (list of Var): Variables whose bounds may be violated, or None\n"
    "      lbpen (list of float): Penalties of the lower bounds of vars, or None\n"
    "        (lower bounds may not be violated)\n"
    "      ubpen (list of float): Penalties of the upper bounds of vars, or None\n"
    "        (upper bounds may not be violated)\n"
    "      constrs (list of Constr): Linear constraints that may be violated, or\n"
    "        None\n"
    "      rhspen (list of float): Penalties of the constraints, or None\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The objective value of the relaxation as the optimizer reports it\n"
    "      (0 when nothing may be relaxed).\n"
    "\n"
    "    EXAMPLE:\n"
    "      vars = model.getVars()\n"
    "      penalties = [1.0] * len(vars)\n"
    "      model.feasRelax(PMR.FEASRELAX_LINEAR, False, vars, penalties,\n"
    "                      penalties, None, None)\n"
    "      model.optimize()\n"
    "\n"
    "    NOTES:\n"
    "      The model is changed in place; pending modifications are applied\n"
    "      first.  Keep a copy (model.copy()) if the original is still needed.\n"
    "    ";

using DeriveCall = int (*)(PMRmodel*, PMRmodel**);

// The shared procedure of the derived models: the library makes the new
// model, which a new Model adopts on the same user environment. Library
// failures carry the user environment's message.
py::object derived_model(PyObject* self, DeriveCall call, bool update_first, const char* no_model) {
  // The result is dropped on purpose: this call only makes a disposed model fail before the update
  // or any library work starts.
  live_model(self);
  // Without this step, changes still waiting on the Python side would be absent from the library
  // model that the call below reads.
  if (update_first) call_method(self, RV_STR("update"));
  PMRmodel* made = nullptr;
  // The pointer is fetched anew because update runs through a Python method call, during which the
  // model may have been disposed of. A pointer kept from before it could be stale.
  int rc = call(live_model(self), &made);
  // Read before the result code is tested, since both outcomes need it: a failure takes its
  // message from it, and a success passes it on to the new Model.
  py::object uenv = get_field(self, ModelField::uenv);
  if (rc) throw PelmoraException(rc, uenv);
  // A zero result with no model would otherwise wrap a null pointer. It becomes error -1 with the
  // text of the entry that called.
  if (!made) throw PelmoraException(-1, no_model);
  py::dict kwargs;
  kwargs["cmodel"] = wrap_handle(made);
  kwargs["env"] = uenv;
  py::object cls = global("Model");
  // PyObject_Call requires a tuple even when there are no positional arguments, hence the empty
  // one; the handle and the environment travel by keyword.
  return checked(PyObject_Call(cls.ptr(), py::tuple().ptr(), kwargs.ptr()));
}

RV_MEMBER(model_relax, "Model.relax", "(self)", kDoc_relax) {
  return derived_model(a.raw(0), PMRrelaxmodel, false, "Failed to create relaxation");
}

RV_MEMBER(model_fixed, "Model.fixed", "(self)", kDoc_fixed) {
  return derived_model(a.raw(0), PMRfixmodel, false, "Failed to create fixed model");
}

// The update comes first, so the library presolves the model with the pending changes in it. If
// the update raises, no presolved model is made.
RV_MEMBER(model_presolve, "Model.presolve", "(self)", kDoc_presolve) {
  return derived_model(a.raw(0), PMRpresolvemodel, true, "Unable to create presolved model");
}

RV_MEMBER(model_dualize, "Model.dualize", "(self)", kDoc_dualize) {
  return derived_model(a.raw(0), PMRdualmodel, true, "Unable to create dual model");
}

RV_MEMBER(model_feasibility, "Model.feasibility", "(self)", kDoc_feasibility) {
  return derived_model(a.raw(0), PMRfeasibility, false, "Failed to create feasibility model");
}

RV_MEMBER(model_linearize, "Model.linearize", "(self)", kDoc_linearize) {
  return derived_model(a.raw(0), PMRlinearizemodel, false, "Failed to create linearized model");
}

// DeriveCall has no place for a scenario number, so the choice has to be made through the
// ScenarioNumber parameter before this call.
RV_MEMBER(model_singleScenarioModel, "Model.singleScenarioModel", "(self)", kDoc_singleScenarioModel) {
  return derived_model(a.raw(0), PMRsinglescenariomodel, false, "Failed to create single scenario model");
}

// ---- feasibility relaxation

// The model's count of an element kind, read through getAttr.
long element_count(PyObject* self, const char* attr) {
  py::object value = call_method(self, RV_STR("getAttr"), py::str(attr).ptr());
  long n = PyLong_AsLong(value.ptr());
  // PyLong_AsLong returns -1 for a failure as well as for the number -1; only the error indicator
  // tells the two apart.
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  return n;
}

// The library index of elements[i], a handle of kind `k` of this model with
// an index below `count`; PelmoraError(PMR.ERROR_NOT_IN_MODEL, text) for
// any other handle (another kind, a removed element, another model's).
int relaxed_element(PyObject* self, PyObject* elements, Py_ssize_t i, ElementKind k, long count, const char* text) {
  py::object item = checked(PySequence_GetItem(elements, i));
  int index = handle_cindex(item.ptr());
  // An index alone does not tell the kind: a Constr with index 2 would otherwise pass as variable
  // 2 in a model of five variables.
  if (!is_handle_instance(item.ptr(), k)) raise_not_in_model(text);
  // The index is later used to write into a vector of `count` entries without another test, so an
  // index outside 0 to count - 1 must be stopped here.
  require_in_model(self, item.ptr(), index, count, text);
  return index;
}

// Takes whatever PyFloat_AsDouble accepts, so the int 2 gives 2.0, while a string raises. A
// genuine -1.0 is told from a failure by the error indicator.
double penalty_value(PyObject* penalties, Py_ssize_t i) {
  py::object item = checked(PySequence_GetItem(penalties, i));
  double v = PyFloat_AsDouble(item.ptr());
  if (v == -1.0 && PyErr_Occurred()) throw PythonError{};
  return v;
}

// One penalty array: every entry `fill`, then the listed elements' own
// penalties (when given).
void set_penalties(std::vector<double>& out, const std::vector<int>& indices, PyObject* penalties) {
  // None leaves the caller's fill in every entry, which is how a bound side without penalties
  // keeps its default.
  if (penalties == Py_None) return;
  // Penalty i goes to the slot of element i, not to slot i. With indices {4, 1}, penalties [2, 3]
  // and five entries of 1e100, the result is {1e100, 3, 1e100, 1e100, 2}. If an element is listed
  // twice, its later penalty stays.
  for (size_t i = 0; i < indices.size(); ++i) out[indices[i]] = penalty_value(penalties, static_cast<Py_ssize_t>(i));
}

// None counts as an empty list, so the callers need no separate case for an argument left out. An
// object without a length raises its Python error.
Py_ssize_t length_of(PyObject* seq) {
  if (seq == Py_None) return 0;
  Py_ssize_t n = PyObject_Length(seq);
  if (n < 0) throw PythonError{};
  return n;
}

// Accepts values from 0 to 2. The comparison is made on Python objects, so an int too large for C,
// such as 10**30, gets this message and not a conversion error; a string fails in the comparison
// itself.
void check_relaxobjtype(PyObject* relaxobjtype) {
  py::object low = checked(PyLong_FromLong(0)), high = checked(PyLong_FromLong(2));
  int below = PyObject_RichCompareBool(relaxobjtype, low.ptr(), Py_LT);
  // This has to come before `below` is used as a condition: a failed comparison returns -1, which
  // C++ would take as true.
  check(below);
  int above = below ? 0 : PyObject_RichCompareBool(relaxobjtype, high.ptr(), Py_GT);
  check(above);
  if (below || above) throw PelmoraException(0, "Invalid argument of relaxobjtype");
}

// The common worker of feasRelax and feasRelaxS, which reach it under its mangled name
// _Model__feasrelax. The sign of vlen and clen carries the mode: 0 means that this kind is not
// relaxed, a negative number that every element is relaxed at penalty 1, and a positive number
// that only the listed elements are, at their own penalties.
RV_MEMBER(model_private_feasrelax, "Model.__feasrelax", "(self, relaxobjtype, minrelax, vlen, clen, vars, lbpen, ubpen, constrs, rhspen)", nullptr) {
  PyObject* self = a.raw(0);
  live_model(self);
  long vlen = PyLong_AsLong(a.raw(3));
  if (vlen == -1 && PyErr_Occurred()) throw PythonError{};
  long clen = PyLong_AsLong(a.raw(4));
  if (clen == -1 && PyErr_Occurred()) throw PythonError{};
  // Both callers run update first, so these counts match the library model that is about to be
  // relaxed. They bound the element indices and give the penalty arrays their size.
  long num_vars = element_count(self, "NumVars");
  long num_constrs = element_count(self, "NumConstrs");
  PyObject* vars = a.raw(5);
  PyObject* constrs = a.raw(8);
  // Every listed element is checked before an array is written.
  std::vector<int> var_index, constr_index;
  // Runs only for an explicit list. With vlen 0 or -1 the index vector stays empty and `vars`,
  // which may then be None, is not touched.
  for (long i = 0; vlen > 0 && i < vlen; ++i)
    var_index.push_back(relaxed_element(self, vars, i, ElementKind::Var, num_vars, "Variable not in model"));
  for (long i = 0; clen > 0 && i < clen; ++i)
    constr_index.push_back(
        relaxed_element(self, constrs, i, ElementKind::Constr, num_constrs, "Constraint not in model"));
  std::vector<double> lbpen, ubpen, rhspen;
  if (vlen != 0) {
    // In an explicit list, 1e100 marks a bound that may not be violated. With three variables,
    // vars holding the one at index 2, lbpen [5] and ubpen None, lbpen becomes {1e100, 1e100, 5}
    // and ubpen stays at 1e100 throughout. With vlen -1 all entries of both are 1.0.
    double fill = vlen > 0 ? 1e100 : 1.0;
    // The library call takes no array length, so each array needs one entry for every variable of
    // the model, not just for the listed ones.
    lbpen.assign(static_cast<size_t>(num_vars), fill);
    ubpen.assign(static_cast<size_t>(num_vars), fill);
    set_penalties(lbpen, var_index, a.raw(6));
    set_penalties(ubpen, var_index, a.raw(7));
  }
  if (clen != 0) {
    // Same scheme as for the bounds, but with a single penalty per constraint and the constraint
    // count as the size.
    rhspen.assign(static_cast<size_t>(num_constrs), clen > 0 ? 1e100 : 1.0);
    set_penalties(rhspen, constr_index, a.raw(9));
  }
  int minrelax = truth(a.raw(2)) ? 1 : 0;
  int relaxobjtype = whole_c_int(a.raw(1));
  double feasobj = 0.0;
  // Fetched only after the last argument conversion, because reading sequences, truth values and
  // numbers can run Python code that disposes of the model.
  PMRmodel* model = live_model(self);
  // With minrelax the library solves: as optimize, without the lock and
  // stopped by Ctrl-C and by a signal handler that raises.
  InterruptWatch interrupts;
  PMRsetsignal(model);
  // The interpreter lock is not held inside the lambda, so it may use only C++ values prepared
  // above and no Python object. The arrays and feasobj are captured by reference and live in this
  // frame until the call is over.
  SolveResult relaxed = solve_unlocked(model, [&] {
    // A null pointer stands for a kind that is not relaxed. The vector's own data() would not do,
    // since it need not be null for an empty vector.
    return PMRfeasrelax(model, relaxobjtype, minrelax, vlen != 0 ? lbpen.data() : nullptr,
                        vlen != 0 ? ubpen.data() : nullptr, clen != 0 ? rhspen.data() : nullptr, &feasobj);
  });
  // Other threads can run while the lock is released and may dispose of the model, so this is
  // settled before any field of self is used again.
  raise_if_freed(self, model, interrupts);
  // The library has changed the model's elements: the handle lists go.
  for (ElementKind k : kElementKinds) set_field(self, list_field(k), Py_None);
  raise_if_forked(relaxed);
  // Comes before the result code is looked at, so that an exception raised by the user's signal
  // handler reaches the caller rather than the library error that stopping the solve may cause.
  interrupts.raise_caught();
  if (relaxed.rc) raise_solve_failure(relaxed, self);
  // Setup builds the lists only when they are not built, so it relies on the reset to None above;
  // otherwise the old handles would remain.
  call_method(self, RV_STR("_Model__setup"));
  return checked(PyFloat_FromDouble(feasobj));
}

// Turns the two flags into the length codes of __feasrelax and passes None for all element and
// penalty lists, as no single element is named in this form.
RV_MEMBER(model_feasRelaxS, "Model.feasRelaxS", "(self, relaxobjtype, minrelax, vrelax, crelax)", kDoc_feasRelaxS) {
  PyObject* self = a.raw(0);
  live_model(self);
  // With minrelax the call solves: Ctrl-C is the library's from here on.
  std::optional<CtrlCHold> hold;
  // The optional lives at method level so that the hold lasts through the update and the nested
  // call. An object declared inside the `if` would release it at once.
  if (truth(a.raw(2))) hold.emplace();
  // Runs before relaxobjtype is checked, so pending changes are applied even when that argument is
  // then rejected.
  call_method(self, RV_STR("update"));
  check_relaxobjtype(a.raw(1));
  // -1 asks for every variable bound at penalty 1. For example, vrelax True and crelax False give
  // the codes -1 and 0.
  long vlen = truth(a.raw(3)) ? -1 : 0;
  long clen = truth(a.raw(4)) ? -1 : 0;
  // Nothing to relax: the model keeps its objective and elements, and the result is the int 0
  // rather than a float.
  if (vlen == 0 && clen == 0) return checked(PyLong_FromLong(0));
  py::object vl = checked(PyLong_FromLong(vlen)), cl = checked(PyLong_FromLong(clen));
  PyObject* args[] = {self, a.raw(1), a.raw(2), vl.ptr(), cl.ptr(), Py_None, Py_None, Py_None, Py_None, Py_None};
  // The count of 10 includes self in args[0], as PyObject_VectorcallMethod demands. The offset
  // flag permits the callee to change args[0] for a moment, which is fine for this local array; vl
  // and cl keep their numbers alive during the call.
  return checked(PyObject_VectorcallMethod(RV_STR("_Model__feasrelax"), args,
                                           10 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// The explicit form checks that the lists fit together and leaves checking the elements themselves
// to __feasrelax, which gets the list lengths as its codes.
RV_MEMBER(model_feasRelax, "Model.feasRelax", "(self, relaxobjtype, minrelax, vars, lbpen, ubpen, constrs, rhspen)", kDoc_feasRelax) {
  PyObject* self = a.raw(0);
  live_model(self);
  // With minrelax the call solves: Ctrl-C is the library's from here on.
  std::optional<CtrlCHold> hold;
  if (truth(a.raw(2))) hold.emplace();
  call_method(self, RV_STR("update"));
  check_relaxobjtype(a.raw(1));
  Py_ssize_t vlen = length_of(a.raw(3));
  // Arguments 4 and 5 are lbpen and ubpen. A list for three variables with only two penalties is
  // refused here, since __feasrelax reads one penalty for each listed variable.
  for (int k : {4, 5})
    if (a.raw(k) != Py_None && length_of(a.raw(k)) != vlen)
      throw PelmoraException(0, "Length of penalty list differs from length of variable list");
  Py_ssize_t clen = length_of(a.raw(6));
  if (a.raw(7) != Py_None && length_of(a.raw(7)) != clen)
    throw PelmoraException(0, "Length of penalty list differs from length of constraint list");
  // An empty list and None both have length 0, so either one for both kinds ends the call here,
  // after the update.
  if (vlen == 0 && clen == 0) return checked(PyLong_FromLong(0));
  // These lengths are never negative, so the code -1 for "relax everything" comes from feasRelaxS
  // and not from this method.
  py::object vl = checked(PyLong_FromSsize_t(vlen)), cl = checked(PyLong_FromSsize_t(clen));
  // The order is that of the __feasrelax signature: the two lengths are inserted after minrelax,
  // and the five list arguments follow unchanged.
  PyObject* args[] = {self,     a.raw(1), a.raw(2), vl.ptr(), cl.ptr(), a.raw(3), a.raw(4), a.raw(5), a.raw(6),
                      a.raw(7)};
  return checked(PyObject_VectorcallMethod(RV_STR("_Model__feasrelax"), args,
                                           10 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

}  // namespace
}  // namespace rv
