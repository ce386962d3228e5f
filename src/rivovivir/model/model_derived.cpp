// Model: new models derived from a model (relaxed, fixed, presolved, dual,
// feasibility, linearized, single-scenario) and the feasibility relaxation.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Puts Model methods that derive one model from another into the Python binding, together with
// their help texts. The text constants come first because each RV_MEMBER entry below names its
// constant, along with the Python-visible name and the parameter list as a string. The entry
// bodies read no argument: a call ends in Python's NotImplementedError carrying the qualified
// method name. Everything sits in an unnamed namespace, so other source files cannot refer to
// these constants or functions by name. The texts draw one main line: most routines return a new
// Model, while the two feasRelax routines alter the model in place.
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

// The result is tied to the current solution, which is why the example optimizes before asking for
// the fixed model. An integer variable whose solution value is 3 is held at 3, while the
// continuous variables remain open to optimization.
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

// The side-effect wording differs from that of relax() and fixed(): changes still queued on the
// source model are applied by the call. A caller with queued edits must therefore expect the
// source model to reflect them afterwards, even though the presolved result is a separate object.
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

// Duality is stated for continuous models only, so a model with integer variables has to go
// through a continuous version first, such as the one described for relax() or fixed(). As with
// presolve(), queued modifications take effect on the source.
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

// Not to be confused with feasRelax(): here the result is a separate Model and the limits of the
// source still hold, whereas the relaxation allows violations at a cost and rewrites the model it
// is called on.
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

// The scenario is picked through a parameter of the model, not through an argument, which is why
// the signature holds nothing but self. The parameter has to be set before the call, as the
// example does.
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

// The three measures can rank the same point very differently. With one bound violated by 3 and
// one constraint by 0.5, the linear measure is 3.5, the quadratic one 9 + 0.25 = 9.25 and the
// cardinality 2. The text must keep its warning about the in-place change, since the sibling
// routines return a new object.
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

// The penalty lists run parallel to their object lists: lbpen[i] and ubpen[i] belong to vars[i],
// rhspen[i] to constrs[i]. Under the linear measure a bound violated by 3 at penalty 2 and a
// constraint violated by 0.5 at penalty 4 cost 6 + 2 = 8. None in place of a bound penalty list
// keeps that side of the bounds strict, which is different from a list of zeros, where a violation
// would cost nothing.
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

// The qualified name is written twice in each entry, once for the registration and once as the
// exception message, and the bare name appears again under ROUTINE in the help text. A rename has
// to touch all three, as the compiler does not compare them.
RV_MEMBER(model_relax, "Model.relax", "(self)", kDoc_relax) {
  raise(PyExc_NotImplementedError, "Model.relax");
}

RV_MEMBER(model_fixed, "Model.fixed", "(self)", kDoc_fixed) {
  raise(PyExc_NotImplementedError, "Model.fixed");
}

RV_MEMBER(model_presolve, "Model.presolve", "(self)", kDoc_presolve) {
  raise(PyExc_NotImplementedError, "Model.presolve");
}

RV_MEMBER(model_dualize, "Model.dualize", "(self)", kDoc_dualize) {
  raise(PyExc_NotImplementedError, "Model.dualize");
}

RV_MEMBER(model_feasibility, "Model.feasibility", "(self)", kDoc_feasibility) {
  raise(PyExc_NotImplementedError, "Model.feasibility");
}

RV_MEMBER(model_linearize, "Model.linearize", "(self)", kDoc_linearize) {
  raise(PyExc_NotImplementedError, "Model.linearize");
}

RV_MEMBER(model_singleScenarioModel, "Model.singleScenarioModel", "(self)", kDoc_singleScenarioModel) {
  raise(PyExc_NotImplementedError, "Model.singleScenarioModel");
}

// Registered with nullptr in place of a help text. The parameters are those of feasRelax with vlen
// and clen inserted after minrelax, so positional arguments of the two do not line up: the third
// value after self is vlen here but vars there.
RV_MEMBER(model_private_feasrelax, "Model.__feasrelax", "(self, relaxobjtype, minrelax, vlen, clen, vars, lbpen, ubpen, constrs, rhspen)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__feasrelax");
}

// None of the four parameters has a default, so both relaxation flags must be given explicitly.
// They stand where feasRelax expects vars and lbpen, so the two calls cannot be swapped without
// rewriting the arguments.
RV_MEMBER(model_feasRelaxS, "Model.feasRelaxS", "(self, relaxobjtype, minrelax, vrelax, crelax)", kDoc_feasRelaxS) {
  raise(PyExc_NotImplementedError, "Model.feasRelaxS");
}

// All seven parameters are required. Leaving out a group means passing None in its position, as
// the example in the help text does for constrs and rhspen.
RV_MEMBER(model_feasRelax, "Model.feasRelax", "(self, relaxobjtype, minrelax, vars, lbpen, ubpen, constrs, rhspen)", kDoc_feasRelax) {
  raise(PyExc_NotImplementedError, "Model.feasRelax");
}

}  // namespace
}  // namespace rv
