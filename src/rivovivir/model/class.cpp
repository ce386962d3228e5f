// The class body of Model: its members in namespace order (implemented in the folders beside this file).
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Adjacent literals join with nothing between them, so each line carries its own newline; drop one
// and two lines of the text run together. The leading newline and the two-space indent are part of
// the string as well. The methods and attributes named here are plain text with no link to the
// member table below, so adding, renaming or removing a member means editing this list by hand.
// getCoeff, for instance, stands in both places.
const char* const kModelDoc =
    "\n"
    "  Pelmora model object.  Commonly used methods on this object are:\n"
    "    getConstrs(): Get a list of constraints in the model\n"
    "    getJSONSolution(): Get a JSON-string representation of the current solution(s) to the model\n"
    "    getParamInfo(paramname): Get information on a model parameter.\n"
    "    getVars(): Get a list of variables in the model\n"
    "    optimize(): Optimize the model.\n"
    "    printAttr(attrname, filter): Print attribute values.\n"
    "    printQuality(): Print solution quality statistics.\n"
    "    printStats(): Print model statistics.\n"
    "    read(filename): Read model data (MIP start, basis, etc.) from a file\n"
    "    reset(): Discard any resident solution information.\n"
    "    resetParams(): Reset all parameters to their default values.\n"
    "    setParam(paramname, newval): Set a model parameter to a new value.\n"
    "    write(filename): Write model data to a file.\n"
    "\n"
    "  Models have a number of attributes that can be queried or modified.\n"
    "  For example, print(model.objval) prints the objective value of the\n"
    "  current solution.  Commonly used model attributes are:\n"
    "    numConstrs: Number of constraints in model\n"
    "    numVars: Number of variables in model\n"
    "    status: Optimization status\n"
    "    objVal: Objective of current solution\n"
    "  Use help(PMR.attr) for a complete list of the available attributes.\n"
    "\n"
    "  Additional methods on this object are:\n"
    "    addConstr(), addGenConstrMax(), addGenConstrMin(), addGenConstrAbs(),\n"
    "    addGenConstrAnd(), addGenConstrOr(), addGenConstrNorm(),\n"
    "    addGenConstrIndicator(), addGenConstrPWL(), addGenConstrPoly(),\n"
    "    addGenConstrExp(), addGenConstrExpA(), addGenConstrLog(),\n"
    "    addGenConstrLogA(), addGenConstrPow(), addGenConstrSin(),\n"
    "    addGenConstrCos(), addGenConstrTan(), addGenConstrLogistic(),\n"
    "    addRange(), addSOS(), addVar(), chgCoeff(), computeIIS(), copy(),\n"
    "    fixed(), getCoeff(), getCol(), getRow(), message(), presolve(),\n"
    "    relax(), terminate(), update()\n"
    "\n"
    "  Additional help can be obtained on any of these methods, for example\n"
    "  with help(Model.optimize).\n"
    "  ";

// Each row gives a binding kind and a name but no function: the body is defined elsewhere under
// the qualified name, as rows.cpp does with Model.__addConstr for the __addConstr row. A spelling
// changed here has to change there too. Since the rows follow namespace order, a new member
// belongs at its place in that order, not simply at the end. Fields are positional and trailing
// ones may be left out, so the two nullptr entries in the __setattr__ row are needed to reach its
// last field. The Nested row names the class defined further down.
const ClassDef kModelClass{
    "Model",
    nullptr,
    {"object"},
    kModelDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "__del__"},
        {Binding::Method, "dispose"},
        {Binding::Property, "_typename"},
        {Binding::Property, "_typeenum"},
        {Binding::Method, "close"},
        {Binding::Method, "__enter__"},
        {Binding::Method, "__exit__"},
        {Binding::Method, "__repr__"},
        {Binding::Static, "__indexname"},
        {Binding::Static, "__genexpr_key"},
        {Binding::Nested, "__listify", "__listify"},
        {Binding::Method, "_splitlongmessage"},
        {Binding::Method, "display"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__", nullptr, nullptr, true},
        {Binding::Method, "__setup"},
        {Binding::Method, "__getVar"},
        {Binding::Method, "__getConstr"},
        {Binding::Method, "__getSOS"},
        {Binding::Method, "__getQConstr"},
        {Binding::Method, "__getGenConstr"},
        {Binding::Method, "_owns"},
        {Binding::Method, "__isAttrAvailable"},
        {Binding::Method, "getVars"},
        {Binding::Method, "getConstrs"},
        {Binding::Method, "getJSONSolution"},
        {Binding::Method, "getSOSs"},
        {Binding::Method, "getQConstrs"},
        {Binding::Method, "getGenConstrs"},
        {Binding::Method, "getVarByName"},
        {Binding::Method, "getConstrByName"},
        {Binding::Method, "getConcurrentEnv"},
        {Binding::Method, "discardConcurrentEnvs"},
        {Binding::Method, "getMultiobjEnv"},
        {Binding::Method, "discardMultiobjEnvs"},
        {Binding::Method, "optimize"},
        {Binding::Method, "optimizeBatch"},
        {Binding::Method, "computeIIS"},
        {Binding::Method, "tune"},
        {Binding::Method, "getTuneResult"},
        {Binding::Method, "remove"},
        {Binding::Method, "_removeone"},
        {Binding::Method, "reset"},
        {Binding::Method, "update"},
        {Binding::Method, "copy"},
        {Binding::Method, "__copy__"},
        {Binding::Method, "__deepcopy__"},
        {Binding::Method, "write"},
        {Binding::Method, "getParamInfo"},
        {Binding::Method, "setObjective"},
        {Binding::Method, "setObjectiveN"},
        {Binding::Method, "getObjective"},
        {Binding::Method, "setPWLObj"},
        {Binding::Method, "getPWLObj"},
        {Binding::Method, "setParam"},
        {Binding::Method, "fixTuneParam"},
        {Binding::Method, "resetParams"},
        {Binding::Method, "read"},
        {Binding::Method, "getAttr"},
        {Binding::Method, "setAttr"},
        {Binding::Method, "prefetchAttr"},
        {Binding::Method, "message"},
        {Binding::Method, "relax"},
        {Binding::Method, "fixed"},
        {Binding::Method, "presolve"},
        {Binding::Method, "dualize"},
        {Binding::Method, "feasibility"},
        {Binding::Method, "linearize"},
        {Binding::Method, "singleScenarioModel"},
        {Binding::Method, "__feasrelax"},
        {Binding::Method, "feasRelaxS"},
        {Binding::Method, "feasRelax"},
        {Binding::Method, "printAttr"},
        {Binding::Method, "_getConstrName"},
        {Binding::Method, "printQuality"},
        {Binding::Method, "printStats"},
        {Binding::Method, "addVar"},
        {Binding::Method, "addVars"},
        {Binding::Method, "addMVar"},
        {Binding::Method, "addLConstr"},
        {Binding::Method, "__addConstr"},
        {Binding::Method, "_addNDConstr"},
        {Binding::Method, "_addNDQConstr"},
        {Binding::Method, "addConstr"},
        {Binding::Method, "addQConstr"},
        {Binding::Method, "addRange"},
        {Binding::Method, "addConstrs"},
        {Binding::Method, "_createX"},
        {Binding::Static, "_nd_indexed_names"},
        {Binding::Method, "addMConstr"},
        {Binding::Method, "addMQConstr"},
        {Binding::Method, "getA"},
        {Binding::Method, "getQ"},
        {Binding::Method, "_v811_setMObjective"},
        {Binding::Method, "setMObjective"},
        {Binding::Method, "addSOS"},
        {Binding::Method, "addGenConstrMax"},
        {Binding::Method, "addGenConstrMin"},
        {Binding::Method, "addGenConstrAbs"},
        {Binding::Method, "addGenConstrAnd"},
        {Binding::Method, "addGenConstrOr"},
        {Binding::Method, "addGenConstrNorm"},
        {Binding::Method, "addGenConstrIndicator"},
        {Binding::Method, "addGenConstrPWL"},
        {Binding::Method, "addGenConstrPoly"},
        {Binding::Method, "addGenConstrExp"},
        {Binding::Method, "addGenConstrLogistic"},
        {Binding::Method, "addGenConstrExpA"},
        {Binding::Method, "addGenConstrLog"},
        {Binding::Method, "addGenConstrLogA"},
        {Binding::Method, "addGenConstrPow"},
        {Binding::Method, "addGenConstrSin"},
        {Binding::Method, "addGenConstrCos"},
        {Binding::Method, "addGenConstrTan"},
        {Binding::Method, "getCoeff"},
        {Binding::Method, "chgCoeff"},
        {Binding::Method, "getCol"},
        {Binding::Method, "getRow"},
        {Binding::Method, "getSOS"},
        {Binding::Method, "getQCRow"},
        {Binding::Method, "getGenConstrMax"},
        {Binding::Method, "getGenConstrMin"},
        {Binding::Method, "getGenConstrAbs"},
        {Binding::Method, "getGenConstrAnd"},
        {Binding::Method, "getGenConstrOr"},
        {Binding::Method, "getGenConstrNorm"},
        {Binding::Method, "getGenConstrIndicator"},
        {Binding::Method, "getGenConstrPWL"},
        {Binding::Method, "getGenConstrPoly"},
        {Binding::Method, "getGenConstrExp"},
        {Binding::Method, "getGenConstrExpA"},
        {Binding::Method, "getGenConstrLog"},
        {Binding::Method, "getGenConstrLogA"},
        {Binding::Method, "getGenConstrPow"},
        {Binding::Method, "getGenConstrLogistic"},
        {Binding::Method, "getGenConstrSin"},
        {Binding::Method, "getGenConstrCos"},
        {Binding::Method, "getGenConstrTan"},
        {Binding::Method, "terminate"},
        {Binding::Method, "cbProceed"},
        {Binding::Method, "cbStopOneMultiObj"},
        {Binding::Method, "cbGet"},
        {Binding::Static, "_map_coldata_to_vars"},
        {Binding::Method, "cbGetNodeRel"},
        {Binding::Method, "cbGetSolution"},
        {Binding::Method, "cbSetSolution"},
        {Binding::Method, "cbUseSolution"},
        {Binding::Method, "cbCut"},
        {Binding::Method, "cbLazy"},
        {Binding::Method, "__cbCutOrLazy"},
        {Binding::Method, "__getupdatemode"},
    },
};
// Nothing refers to this object by name; it exists for its constructor, which receives the table
// during static initialisation. It must stay below kModelClass, because objects in one source file
// are initialised in the order of their definitions. Between source files that order is not fixed,
// so this constructor cannot count on another file's registrations having run.
const ClassRegistration kModelRegistration(kModelClass);

// Defined as a class of its own and tied to Model only by its name: the first field has to equal
// the last string of the Nested row in the table above, so a rename must touch both. It has no
// documentation string, hence the second nullptr, and its rows follow the same scheme of binding
// kind and name.
const ClassDef kListifyClass{
    "__listify",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "flatten"},
        {Binding::Method, "listify"},
    },
};
// Runs after Model's registration, by order of definition. While Model is being registered, its
// Nested row therefore names a class that has not been registered yet, and the link can only be
// resolved later, by name. Swapping the two objects would reverse that order.
const ClassRegistration kListifyRegistration(kListifyClass);

}  // namespace
}  // namespace rv
