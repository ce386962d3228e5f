// Model: the reports printed in the model's log (attribute values,
// solution quality, statistics) and the listing of the model.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Registers the Model members for printed reports and the listing of the model, with a signature
// string each and help texts for the three print members. Every body raises NotImplementedError
// with the member's qualified name. The same five Python names are registered in
// model_objective.cpp. The help constants have internal linkage, so each file holds its own copy
// and an edit to one text does not reach the other.
const char* const kDoc_printAttr =
    "\n"
    "    ROUTINE:\n"
    "      printAttr(attrname, filter)\n"
    "\n"
    "    PURPOSE:\n"
    "      Print attribute values.  For a model attribute, its value is printed;\n"
    "      for an element attribute, one row per element whose name matches the\n"
    "      filter, leaving out rows whose numeric values are all zero.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string, or list of strings): Name of the attribute, or the\n"
    "        names of several attributes of the same kind of element\n"
    "      filter (string, optional): Pattern for the element names, with the\n"
    "        wildcards '*' and '?' (default is '*', every element)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.printAttr(\"X\")\n"
    "      model.printAttr([\"LB\", \"UB\"], \"x*\")\n"
    "      model.printAttr(\"ObjVal\")\n"
    "    ";

// The two lists of violations are alternatives: a MIP solution is judged on integrality, a
// continuous one on dual and complementarity violations.
const char* const kDoc_printQuality =
    "\n"
    "    ROUTINE:\n"
    "      printQuality()\n"
    "\n"
    "    PURPOSE:\n"
    "      Print solution quality statistics: the largest bound, constraint and\n"
    "      integrality violations of a MIP solution, or the largest bound,\n"
    "      constraint, dual and complementarity violations of a continuous one,\n"
    "      each with the name of the element where it occurs.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.optimize()\n"
    "      model.printQuality()\n"
    "    ";

// The text asks for no solution, so the example consists of a single call.
const char* const kDoc_printStats =
    "\n"
    "    ROUTINE:\n"
    "      printStats()\n"
    "\n"
    "    PURPOSE:\n"
    "      Print model statistics: the numbers of constraints, variables and\n"
    "      nonzeros, the kinds of variables and constraints, and the ranges of\n"
    "      the coefficients, bounds and right-hand sides.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.printStats()\n"
    "    ";

// None is the default for obj, so the body can tell a call without an argument from one that
// passes an object.
RV_MEMBER(model_display, "Model.display", "(self, obj=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.display");
}

// The names attrname and filter can be used as keywords from Python, so renaming them in this
// string changes the interface.
RV_MEMBER(model_printAttr, "Model.printAttr", "(self, attrname, filter='*')", kDoc_printAttr) {
  raise(PyExc_NotImplementedError, "Model.printAttr");
}

// The leading underscore marks an internal member by Python convention; no help text is registered
// for it.
RV_MEMBER(model_internal_getConstrName, "Model._getConstrName", "(self, index)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._getConstrName");
}

RV_MEMBER(model_printQuality, "Model.printQuality", "(self)", kDoc_printQuality) {
  raise(PyExc_NotImplementedError, "Model.printQuality");
}

RV_MEMBER(model_printStats, "Model.printStats", "(self)", kDoc_printStats) {
  raise(PyExc_NotImplementedError, "Model.printStats");
}

}  // namespace
}  // namespace rv
