// CallbackClass: the callback where and what codes (PMR.Callback), and the
// wrapper a solve puts around a user's callback function.
#include "model/solving/callback_state.h"
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// The class help names the codes but not their numbers; those are in the kCallbackClass table
// below.
const char* const kCallbackDoc =
    "\n"
    "  Callbacks are user methods that are called by the Pelmora solver\n"
    "  during the optimization.  To use a callback, write a function that takes\n"
    "  two arguments, model and where, and pass it as the argument of\n"
    "  Model.optimize().  Once optimization begins, the function is called\n"
    "  with one of the following where values:\n"
    "\n"
    "  Possible 'where' values (e.g., where == PMR.Callback.MIP) are:\n"
    "\n"
    "    POLLING:  Regular polling callback - no user queries allowed\n"
    "    PRESOLVE: In presolve\n"
    "    SIMPLEX:  In simplex\n"
    "    BARRIER:  In barrier\n"
    "    MIP:      In MIP\n"
    "    MIPSOL:   New MIP incumbent available\n"
    "    MIPNODE:  MIP node information available\n"
    "    MULTIOBJ: In multi-objective optimization\n"
    "    IIS:      In IIS computation\n"
    "    MESSAGE:  Optimizer output a message\n"
    "\n"
    "  Model.cbGet() returns detailed progress information within a\n"
    "  callback.  Which what values are allowed depends on where: the prefix\n"
    "  of each what name names the where value it belongs to.\n"
    "\n"
    "  Allowed 'what' values (e.g., cbGet(PMR.Callback.MIP_OBJBND)) are:\n"
    "\n"
    "    RUNTIME: Elapsed solver runtime\n"
    "    WORK: Elapsed solver work\n"
    "    PRE_COLDEL: Deleted column count\n"
    "    PRE_ROWDEL: Deleted row count\n"
    "    PRE_SENCHG: Changed constraint sense count\n"
    "    PRE_BNDCHG: Bound change count\n"
    "    SPX_ITRCNT: Iteration count\n"
    "    SPX_OBJVAL: Primal objective value\n"
    "    SPX_PRIMINF: Primal infeasibility\n"
    "    SPX_DUALINF: Dual infeasibility\n"
    "    SPX_ISPERT: Has model been perturbed?\n"
    "    BARRIER_ITRCNT: Barrier iteration count\n"
    "    BARRIER_PRIMOBJ: Barrier iterate primal objective\n"
    "    BARRIER_DUALOBJ: Barrier iterate dual objective\n"
    "    BARRIER_PRIMINF: Barrier iterate primal infeasibility\n"
    "    BARRIER_DUALINF: Barrier iterate dual infeasibility\n"
    "    BARRIER_COMPL: Barrier iterate complementarity violation\n"
    "    MIP_OBJBST: Best known feasible objective\n"
    "    MIP_OBJBND: Best known objective bound\n"
    "    MIP_NODCNT: Nodes explored so far\n"
    "    MIP_SOLCNT: Solutions found so far\n"
    "    MIP_CUTCNT: Cuts added to the model so far\n"
    "    MIP_NODLFT: Unexplored nodes\n"
    "    MIP_ITRCNT: Simplex iterations performed so far\n"
    "    MIP_OPENSCENARIOS: Number of scenarios that are still open in a multi-scenario model\n"
    "    MIP_PHASE: Solution phase\n"
    "    MIPSOL_SOL: Feasible solution (a vector)\n"
    "    MIPSOL_OBJ: Objective value for feasible solution\n"
    "    MIPSOL_OBJBST: Best known feasible objective\n"
    "    MIPSOL_OBJBND: Best known objective bound\n"
    "    MIPSOL_NODCNT: Node count for feasible solution\n"
    "    MIPSOL_SOLCNT: Solutions found so far\n"
    "    MIPSOL_OPENSCENARIOS: Number of scenarios that are still open in a multi-scenario model\n"
    "    MIPSOL_PHASE: Solution phase\n"
    "    MIPNODE_STATUS: Optimization status of node relaxation\n"
    "    MIPNODE_REL: Node relaxation solution or ray if unbounded\n"
    "    MIPNODE_OBJBST: Best known feasible objective\n"
    "    MIPNODE_OBJBND: Best known objective bound\n"
    "    MIPNODE_NODCNT: Nodes explored so far\n"
    "    MIPNODE_SOLCNT: Solutions found so far\n"
    "    MIPNODE_BRVAR: Node branching variable\n"
    "    MIPNODE_OPENSCENARIOS: Number of scenarios that are still open in a multi-scenario model\n"
    "    MIPNODE_PHASE: Solution phase\n"
    "    MULTIOBJ_OBJCNT: Objective count optimized so far\n"
    "    MULTIOBJ_SOLCNT: Solutions found so far\n"
    "    MULTIOBJ_SOL: Feasible solution (a vector)\n"
    "    IIS_CONSTRMIN: Minimum number of constraints in IIS\n"
    "    IIS_CONSTRMAX: Maximum number of constraints in IIS\n"
    "    IIS_CONSTRGUESS: Estimated number of constraints in IIS\n"
    "    IIS_BOUNDMIN: Minimum number of bounds in IIS\n"
    "    IIS_BOUNDMAX: Maximum number of bounds in IIS\n"
    "    IIS_BOUNDGUESS: Estimated number of bounds in IIS\n"
    "    MSG_STRING: Output message\n"
    "\n"
    "  Other model methods a callback may call: cbCut(), cbGet(),\n"
    "  cbGetNodeRel(), cbGetSolution(), cbSetSolution().\n"
    "  ";

// The where codes run from 0 to 9, and the thousands digit of a what code is the where code it
// belongs to: MIP_OBJBND is 3001 and MIP is 3, BARRIER_COMPL is 7006 and BARRIER is 7. RUNTIME and
// WORK have no prefix but sit in the 6000 range beside MSG_STRING. The three methods at the end
// are the ones defined with RV_MEMBER further down, under the same names.
const ClassDef kCallbackClass{
    "CallbackClass", nullptr, {"object"}, kCallbackDoc,
    {
        {Binding::Value, "POLLING", "0"},
        {Binding::Value, "PRESOLVE", "1"},
        {Binding::Value, "SIMPLEX", "2"},
        {Binding::Value, "MIP", "3"},
        {Binding::Value, "MIPSOL", "4"},
        {Binding::Value, "MIPNODE", "5"},
        {Binding::Value, "MESSAGE", "6"},
        {Binding::Value, "BARRIER", "7"},
        {Binding::Value, "MULTIOBJ", "8"},
        {Binding::Value, "IIS", "9"},
        {Binding::Value, "PRE_COLDEL", "1000"},
        {Binding::Value, "PRE_ROWDEL", "1001"},
        {Binding::Value, "PRE_SENCHG", "1002"},
        {Binding::Value, "PRE_BNDCHG", "1003"},
        {Binding::Value, "PRE_COECHG", "1004"},
        {Binding::Value, "SPX_ITRCNT", "2000"},
        {Binding::Value, "SPX_OBJVAL", "2001"},
        {Binding::Value, "SPX_PRIMINF", "2002"},
        {Binding::Value, "SPX_DUALINF", "2003"},
        {Binding::Value, "SPX_ISPERT", "2004"},
        {Binding::Value, "BARRIER_ITRCNT", "7001"},
        {Binding::Value, "BARRIER_PRIMOBJ", "7002"},
        {Binding::Value, "BARRIER_DUALOBJ", "7003"},
        {Binding::Value, "BARRIER_PRIMINF", "7004"},
        {Binding::Value, "BARRIER_DUALINF", "7005"},
        {Binding::Value, "BARRIER_COMPL", "7006"},
        {Binding::Value, "MIP_OBJBST", "3000"},
        {Binding::Value, "MIP_OBJBND", "3001"},
        {Binding::Value, "MIP_NODCNT", "3002"},
        {Binding::Value, "MIP_SOLCNT", "3003"},
        {Binding::Value, "MIP_CUTCNT", "3004"},
        {Binding::Value, "MIP_NODLFT", "3005"},
        {Binding::Value, "MIP_ITRCNT", "3006"},
        {Binding::Value, "MIP_OPENSCENARIOS", "3007"},
        {Binding::Value, "MIP_PHASE", "3008"},
        {Binding::Value, "MIPSOL_SOL", "4001"},
        {Binding::Value, "MIPSOL_OBJ", "4002"},
        {Binding::Value, "MIPSOL_OBJBST", "4003"},
        {Binding::Value, "MIPSOL_OBJBND", "4004"},
        {Binding::Value, "MIPSOL_NODCNT", "4005"},
        {Binding::Value, "MIPSOL_SOLCNT", "4006"},
        {Binding::Value, "MIPSOL_OPENSCENARIOS", "4007"},
        {Binding::Value, "MIPSOL_PHASE", "4008"},
        {Binding::Value, "MIPNODE_STATUS", "5001"},
        {Binding::Value, "MIPNODE_REL", "5002"},
        {Binding::Value, "MIPNODE_OBJBST", "5003"},
        {Binding::Value, "MIPNODE_OBJBND", "5004"},
        {Binding::Value, "MIPNODE_NODCNT", "5005"},
        {Binding::Value, "MIPNODE_SOLCNT", "5006"},
        {Binding::Value, "MIPNODE_BRVAR", "5007"},
        {Binding::Value, "MIPNODE_OPENSCENARIOS", "5008"},
        {Binding::Value, "MIPNODE_PHASE", "5009"},
        {Binding::Value, "MSG_STRING", "6001"},
        {Binding::Value, "RUNTIME", "6002"},
        {Binding::Value, "WORK", "6003"},
        {Binding::Value, "MULTIOBJ_OBJCNT", "8001"},
        {Binding::Value, "MULTIOBJ_SOLCNT", "8002"},
        {Binding::Value, "MULTIOBJ_SOL", "8003"},
        {Binding::Value, "IIS_CONSTRMIN", "9001"},
        {Binding::Value, "IIS_CONSTRMAX", "9002"},
        {Binding::Value, "IIS_CONSTRGUESS", "9003"},
        {Binding::Value, "IIS_BOUNDMIN", "9004"},
        {Binding::Value, "IIS_BOUNDMAX", "9005"},
        {Binding::Value, "IIS_BOUNDGUESS", "9006"},
        {Binding::Method, "__init__"},
        {Binding::Method, "_solnow"},
        {Binding::Method, "callback"},
    },
};
// A namespace-scope object, so its constructor runs when the module is loaded. It has to stay
// below kCallbackClass, because objects of one source file are initialized in the order of their
// definitions.
const ClassRegistration kCallbackRegistration(kCallbackClass);

RV_MEMBER(callbackclass_dunder_init, "CallbackClass.__init__", "(self, model, function)",
          nullptr) {
  py::handle self = a[0];
  // This is the spelling Python gives to a private self.__cbfunc inside CallbackClass. Name
  // mangling does not happen for attributes set from C++, so it is written out, and callback must
  // read the same spelling.
  check(PyObject_SetAttrString(self.ptr(), "_CallbackClass__cbfunc", a.raw(2)));
  py::object model_class = global("Model");
  int is_model = PyObject_IsInstance(a.raw(1), model_class.ptr());
  check(is_model);
  // Only a Model gets its variable count stored. For another kind of object _n is not set here,
  // and construction still succeeds.
  if (is_model) {
    // The count is taken once, at construction, and callback does not refresh it.
    py::object n = py::reinterpret_borrow<py::object>(a[1]).attr("getAttr")("NumVars");
    check(PyObject_SetAttrString(self.ptr(), "_n", n.ptr()));
  }
  return py::none();
}

RV_MEMBER(callbackclass_internal_solnow, "CallbackClass._solnow", "(self)", nullptr) {
  // Passes no model, whereas callback hands over the model it was called with.
  return submit_pending_solution(a.raw(0), nullptr);
}

// Sets the context fields of one callback call, in the order they are read.
void set_context(PyObject* self, PyObject* cbdata, PyObject* where) {
  // Must run after ContextClearing has saved the old values, since it overwrites both fields.
  check(PyObject_SetAttr(self, RV_STR("_cbdata"), cbdata));
  check(PyObject_SetAttr(self, RV_STR("_where"), where));
  // Resetting these to None keeps values stored during an earlier callback call from being taken
  // for values of this one.
  for (PyObject* name : {RV_STR("_sol"), RV_STR("_noderel"), RV_STR("_setsol")})
    check(PyObject_SetAttr(self, name, Py_None));
}

// A field of the callback object before a callback call set it; null when
// it had none.
py::object previous_field(PyObject* self, PyObject* name) {
  PyObject* value = PyObject_GetAttr(self, name);
  if (!value) {
    // Only a missing attribute counts as having no earlier value; another error, such as one
    // raised by a property, is passed on.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
  }
  // Stealing a null pointer gives an empty object, which tests as false. That keeps a field that
  // was absent apart from one that held None.
  return py::reinterpret_steal<py::object>(value);
}

// Drops the callback data when the user's function is done with it, also
// when it raised (its exception stays the one reported). A call nested in
// another one (the library calling back while the user's function runs)
// gives the outer call its data and where code back.
class ContextClearing {
 public:
  // The constructor only reads. It has to run before set_context, or it would save the new call's
  // data as if it were the outer call's.
  explicit ContextClearing(PyObject* self)
      : self_(self),
        cbdata_(previous_field(self, RV_STR("_cbdata"))),
        where_(previous_field(self, RV_STR("_where"))) {}
  ~ContextClearing() {
    PyObject *type, *value, *tb;
    // The destructor also runs while an exception unwinds. The pending error is set aside, because
    // attribute calls must not be made with one set and could replace it.
    PyErr_Fetch(&type, &value, &tb);
    // Data other than None means an outer call is still running. If that call has data A and where
    // 4 and a nested one sets B and 6, the end of the nested call puts back A and 4. When the
    // outermost call ends, _cbdata becomes None and _where keeps its last value.
    bool nested = cbdata_ && !cbdata_.is_none();
    // A destructor must not throw, so a field that cannot be set is reported as unraisable and the
    // saved error is then restored.
    if (PyObject_SetAttr(self_, RV_STR("_cbdata"), nested ? cbdata_.ptr() : Py_None) < 0 ||
        (nested && where_ && PyObject_SetAttr(self_, RV_STR("_where"), where_.ptr()) < 0))
      PyErr_WriteUnraisable(self_);
    PyErr_Restore(type, value, tb);
  }
  // A copy would run the destructor's restoring a second time.
  ContextClearing(const ContextClearing&) = delete;
  ContextClearing& operator=(const ContextClearing&) = delete;

 private:
  // Borrowed: the caller's argument keeps the callback object alive for as long as this guard
  // exists.
  PyObject* self_;
  py::object cbdata_, where_;
};

RV_MEMBER(callbackclass_callback, "CallbackClass.callback", "(self, model, cbdata, where)",
          nullptr) {
  PyObject* self = a.raw(0);
  PyObject* model = a.raw(1);
  // Declared first so that it is destroyed last. The callback data is therefore still in place
  // while the user's function and the submission below run, and it is dropped on every way out,
  // exceptions included.
  ContextClearing clearing(self);
  set_context(self, a.raw(2), a.raw(3));
  py::object function = checked(PyObject_GetAttr(self, RV_STR("_CallbackClass__cbfunc")));
  // The user's function gets the model and the where code only; the callback data stays on this
  // object as _cbdata.
  PyObject* args[] = {model, a.raw(3)};
  checked(call_user_code([&] { return PyObject_Vectorcall(function.ptr(), args, 2, nullptr); }));
  // The values cached for this call are released once the function has returned. _setsol is left
  // alone here, as submit_pending_solution still has to run.
  for (PyObject* name : {RV_STR("_sol"), RV_STR("_noderel")})
    check(PyObject_SetAttr(self, name, Py_None));
  // Reached only when the user's function returned normally; if it raised, the exception leaves
  // this method before anything is submitted.
  submit_pending_solution(self, model);
  return py::none();
}

}  // namespace
}  // namespace rv
