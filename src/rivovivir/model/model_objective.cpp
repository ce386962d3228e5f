// Model: objectives, attributes, parameters, files, derived models and reports.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Registers a group of Model members under their Python names, each with a Python signature string
// and, for many of them, a help text held in a kDoc_ constant. Every body raises
// NotImplementedError with the member's qualified name as its message, and reads neither the model
// nor its arguments. A help text is tied to its member only by the last argument of RV_MEMBER,
// with nullptr where there is none. The texts state the contract seen by Python callers, so a
// change to a signature or a default has to be made in both places.
const char* const kDoc_write =
    "\n"
    "    ROUTINE:\n"
    "      write(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Write model data to a file.  The kind of data follows from the file\n"
    "      name suffix: the model itself (for example .lp or .mps), its solution\n"
    "      (.sol), a MIP start (.mst), a basis (.bas), its parameters (.prm) and\n"
    "      so on.  Pending modifications are applied first when a model or\n"
    "      attribute file is written.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): Name of the file to write\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.write(\"model.lp\")\n"
    "      model.optimize()\n"
    "      model.write(\"model.sol\")\n"
    "    ";

// The tuple has six fields and the second example unpacks all six, so their order and number are
// part of the contract. That example relies on the name matching exactly one parameter: for
// several matches or none the text promises None, which Python cannot unpack.
const char* const kDoc_getParamInfo =
    "\n"
    "    ROUTINE:\n"
    "      getParamInfo(paramname)\n"
    "\n"
    "    PURPOSE:\n"
    "      Get information on a model parameter.  The name may contain the\n"
    "      wildcards '*' and '?'; when it matches several parameters (or none),\n"
    "      their names are printed and None is returned.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      paramname (string): Name of the parameter\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A tuple (name, type, value, minimum, maximum, default) holding the\n"
    "      parameter's name, its type (int, float or str), its current value,\n"
    "      its smallest and largest allowed values and its default value.\n"
    "\n"
    "    EXAMPLE:\n"
    "      print(model.getParamInfo(\"TimeLimit\"))\n"
    "      name, ptype, value, lo, hi, default = model.getParamInfo(\"Threads\")\n"
    "    ";

// Replacement is total, not additive. After the two example calls in a row, nothing of x + 2 * y
// remains and the objective is x * x + y * y + 1.0, constant included. The second call gives no
// sense, which by the text leaves the direction to ModelSense.
const char* const kDoc_setObjective =
    "\n"
    "    ROUTINE:\n"
    "      setObjective(expr, sense)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set the model objective: the whole objective (linear and quadratic\n"
    "      terms and constant) is replaced by the given expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (float, Var, LinExpr, QuadExpr, or an MVar, MLinExpr or MQuadExpr\n"
    "        of one element): The new objective\n"
    "      sense (int, optional): PMR.MINIMIZE or PMR.MAXIMIZE; by default the\n"
    "        model attribute ModelSense keeps deciding the direction\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setObjective(x + 2 * y, PMR.MAXIMIZE)\n"
    "      model.setObjective(x * x + y * y + 1.0)\n"
    "    ";

// The defaults quoted here repeat those in the signature string of the registration, where 1e-6 is
// spelled 1e-06. In the example, objective 0 has priority 2 and objective 1 has priority 1, so
// abstol and reltol of objective 0 limit how far it may degrade while objective 1 is optimized.
const char* const kDoc_setObjectiveN =
    "\n"
    "    ROUTINE:\n"
    "      setObjectiveN(expr, index, priority, weight, abstol, reltol, name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set one objective of a multi-objective model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (float, Var or LinExpr): The objective; it must be linear\n"
    "      index (int): Number of the objective to set\n"
    "      priority (int): Priority of the objective (default is 0)\n"
    "      weight (float): Weight of the objective (default is 1.0)\n"
    "      abstol (float): Absolute tolerance by which the optimal value of this\n"
    "        objective may degrade when objectives of lower priority are\n"
    "        optimized (default is 1e-6)\n"
    "      reltol (float): Relative tolerance of the same kind (default is 0.0)\n"
    "      name (string): Name of the objective (default is no name)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setObjectiveN(x + y, 0, priority=2)\n"
    "      model.setObjectiveN(x - 2 * y, 1, priority=1, weight=0.5, name=\"second\")\n"
    "    ";

// Leaving out index and passing 0 are different requests: the first means the model's single
// objective, the second objective number 0 of a multi-objective model. The result type depends on
// the objective, so callers have to cope with both LinExpr and QuadExpr.
const char* const kDoc_getObjective =
    "\n"
    "    ROUTINE:\n"
    "      getObjective(index)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the model objective, or one objective of a multi-objective\n"
    "      model, as an expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      index (int, optional): Number of the objective of a multi-objective\n"
    "        model (default is the model's single objective)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A LinExpr object, or a QuadExpr object when the objective has\n"
    "      quadratic terms.\n"
    "\n"
    "    EXAMPLE:\n"
    "      obj = model.getObjective()\n"
    "      obj1 = model.getObjective(1)\n"
    "    ";

// The example describes the points (1, 1), (2, 2) and (3, 4), so the slope is (2 - 1) / (2 - 1) =
// 1 on the first piece and (4 - 2) / (3 - 2) = 2 on the second. The points count in the order
// given, so x and y have to be reordered together or not at all.
const char* const kDoc_setPWLObj =
    "\n"
    "    ROUTINE:\n"
    "      setPWLObj(var, x, y)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set a piecewise-linear objective function for a variable: the\n"
    "      function through the points (x[i], y[i]), in the order given.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      var (Var): The variable\n"
    "      x (list of float): Values of the variable at the breakpoints\n"
    "      y (list of float): Objective values at the breakpoints; as many as x\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setPWLObj(v, [1, 2, 3], [1, 2, 4])\n"
    "    ";

// The shape differs from what setPWLObj takes: one list of pairs here, two parallel lists there.
// For the setPWLObj example the result would read [(1, 1), (2, 2), (3, 4)], which a caller has to
// split into x and y before passing it back. An empty list stands for no function and is not an
// error.
const char* const kDoc_getPWLObj =
    "\n"
    "    ROUTINE:\n"
    "      getPWLObj(var)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the piecewise-linear objective function of a variable.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      var (Var): The variable\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of (x, y) tuples, the breakpoints of the function (an empty\n"
    "      list when the variable has none).\n"
    "\n"
    "    EXAMPLE:\n"
    "      points = model.getPWLObj(v)\n"
    "    ";

// The string "default" is a reserved value whatever the type of the parameter, so a string
// parameter cannot be given that very text as an ordinary value. Wildcards are stricter than in
// getParamInfo: there several matches are listed, here the pattern has to single out one
// parameter.
const char* const kDoc_setParam =
    "\n"
    "    ROUTINE:\n"
    "      setParam(paramname, newval)\n"
    "\n"
    "    PURPOSE:\n"
    "      Set a model parameter to a new value.  Only this model is affected;\n"
    "      other models and the environment it was created in keep their\n"
    "      settings.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      paramname (string): Name of the parameter; it may hold the wildcards\n"
    "        '*' and '?' as long as it matches exactly one parameter\n"
    "      newval: New value of the parameter; the string \"default\" restores\n"
    "        its default value\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setParam(\"TimeLimit\", 60.0)\n"
    "      model.setParam(PMR.Param.Threads, 2)\n"
    "      model.setParam(\"MIPGap\", \"default\")\n"
    "    ";

// This covers all parameters at once; setParam with the value "default" is the documented way to
// restore just one.
const char* const kDoc_resetParams =
    "\n"
    "    ROUTINE:\n"
    "      resetParams()\n"
    "\n"
    "    PURPOSE:\n"
    "      Reset all parameters of this model to their default values.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.resetParams()\n"
    "    ";

// Wildcards here stand for file names, and several matches are allowed because the first one is
// taken. That differs from setParam, where a pattern must match exactly one name. The data goes
// into the existing model, so no new Model object is returned.
const char* const kDoc_read =
    "\n"
    "    ROUTINE:\n"
    "      read(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Read model data (MIP start, basis, parameters, branching order and so\n"
    "      on) from a file into this model.  The kind of data follows from the\n"
    "      file name suffix.  The name may contain the wildcards '*' and '?';\n"
    "      the first matching file is read.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): Name of the file to read\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.read(\"start.mst\")\n"
    "      model.read(\"tuned.prm\")\n"
    "    ";

// The shape of the result follows the shape of objs. In the example, addVars(3) yields a dict with
// the keys 0, 1 and 2, so xdict has those same keys, while xvals is a plain list in the order of
// getVars(). Without objs the kind of attribute decides between a single value and the values of
// all elements.
const char* const kDoc_getAttr =
    "\n"
    "    ROUTINE:\n"
    "      getAttr(attrname, objs)\n"
    "\n"
    "    PURPOSE:\n"
    "      Query the value of an attribute of the model, or of its variables or\n"
    "      constraints.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute\n"
    "      objs (list or dict, optional): The variables or constraints to query.\n"
    "        Without it, a model attribute gives its single value and an element\n"
    "        attribute gives the values for all elements of that kind\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The value of a model attribute; a list of values for a list of\n"
    "      elements (in the same order); a tupledict with the same keys for a\n"
    "      dict of elements.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addVars(3, name=\"x\")\n"
    "      print(model.getAttr(\"NumVars\"))\n"
    "      print(model.getAttr(PMR.Attr.ObjVal))\n"
    "      xvals = model.getAttr(\"X\", model.getVars())\n"
    "      xdict = model.getAttr(\"X\", x)\n"
    "    ";

// The meaning of arg1 depends on whether arg2 is given: it is the new value in the first example
// and the elements in the others. The list form pairs by position, so the LB example with its
// three values fits a model of exactly three variables, whereas 10.0 in the UB example serves both
// x and y.
const char* const kDoc_setAttr =
    "\n"
    "    ROUTINE:\n"
    "      setAttr(attrname, arg1, arg2)\n"
    "\n"
    "    PURPOSE:\n"
    "      Change the value of an attribute of the model, or of some of its\n"
    "      variables or constraints.  Called with two arguments, it sets a model\n"
    "      attribute; with three, an attribute of the given elements.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string): Name of the attribute\n"
    "      arg1: The new value of a model attribute; or the elements to change\n"
    "        (one element, a list, or a dict of elements)\n"
    "      arg2 (optional): The new values of the elements: one value for all,\n"
    "        a list as long as arg1, or, for a dict of elements, a dict with the\n"
    "        same keys\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.setAttr(\"ModelSense\", PMR.MAXIMIZE)\n"
    "      model.setAttr(\"LB\", model.getVars(), [0.0, 1.0, 2.0])\n"
    "      model.setAttr(\"UB\", [x, y], 10.0)\n"
    "      model.setAttr(PMR.Attr.VarName, x, \"x0\")\n"
    "    ";

// Since a line break is added at the end, a msg that already ends in one leads to an empty line
// after it in the log.
const char* const kDoc_message =
    "\n"
    "    ROUTINE:\n"
    "      message(msg)\n"
    "\n"
    "    PURPOSE:\n"
    "      Write a line of text to the model's log.  A line break is added at\n"
    "      the end.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      msg (string): The text to write\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.message(\"Starting the second phase\")\n"
    "    ";

// The result is a separate Model object, so solving r as in the example leaves the solution state
// of the original to the original.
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

// The values to fix come from the current solution, which is why the example calls optimize()
// before fixed(). This is the difference from relax(), which drops integrality without fixing
// anything and so needs no solution.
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

// Applying pending modifications is a visible effect on the caller's model, which is why this text
// says "not otherwise changed" where the one for relax() says "not changed". Keep that distinction
// when editing either text.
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

// Only continuous models are covered by this contract; a MIP has to go through relax() or fixed()
// first to get a continuous model. As with presolve(), pending modifications of the source model
// are applied.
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

// Unlike feasRelax and feasRelaxS, which change the model in place, this one promises a new Model
// object, so no copy is needed beforehand.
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

// The scenario is chosen through a parameter of the source model and not through an argument, so
// setParam has to come before the call, as in the example. Extracting several scenarios means
// setting ScenarioNumber again before each call.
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

// The three measures weigh the same violations differently. With violations of 0, 2 and 3, all at
// penalty 1, the linear measure is 2 + 3 = 5, the quadratic one 4 + 9 = 13 and the cardinality one
// 2. In the example the relaxation only rewrites the model, so optimize() still has to follow.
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

// The penalty lists run parallel to their element lists: lbpen and ubpen to vars, rhspen to
// constrs. With the linear measure, a bound violated by 3 at penalty 2 adds 6 to the objective.
// The example uses one list for both bounds, since it is as long as vars, and passes None twice
// because no constraint may be violated.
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

// A row is left out only when all its numeric values are zero. For ["LB", "UB"], a variable with
// bounds 0 and 5 is therefore listed, while one with both bounds at 0 is not. Several attributes
// can share a table only if they belong to the same kind of element, because a row stands for one
// element.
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

// Which violations are listed depends on the model: integrality belongs to a MIP solution, dual
// and complementarity violations to a continuous one. The figures describe a solution, so the
// example optimizes first.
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

// These figures come from the model data and not from a solution, so the example needs no
// optimize() before the call, unlike the one for printQuality.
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

// The body ends with raise and has no return statement, although a member body yields a value, as
// model_private_addConstr in model_rows.cpp does. It therefore depends on raise leaving by an
// exception. The default sep=' ' uses Python's single quotes so that the C++ literal needs no
// escapes.
RV_MEMBER(model_internal_splitlongmessage, "Model._splitlongmessage", "(self, longstring, sep=' ', length=90)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._splitlongmessage");
}

RV_MEMBER(model_display, "Model.display", "(self, obj=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.display");
}

// The qualified name is written twice, once for the registration and once as the exception
// message. Rename both together, or the error seen in Python names another member.
RV_MEMBER(model_write, "Model.write", "(self, filename)", kDoc_write) {
  raise(PyExc_NotImplementedError, "Model.write");
}

RV_MEMBER(model_getParamInfo, "Model.getParamInfo", "(self, paramname)", kDoc_getParamInfo) {
  raise(PyExc_NotImplementedError, "Model.getParamInfo");
}

// The default of sense is None and not a direction, so that "not given" stays distinct from both
// PMR.MINIMIZE and PMR.MAXIMIZE.
RV_MEMBER(model_setObjective, "Model.setObjective", "(self, expr, sense=None)", kDoc_setObjective) {
  raise(PyExc_NotImplementedError, "Model.setObjective");
}

// Only expr and index are required. The order of the names is part of the interface: callers may
// pass them by position, and a body that uses a.raw, as in model_rows.cpp, counts them from self
// at 0, which puts index at 2 and name at 7.
RV_MEMBER(model_setObjectiveN, "Model.setObjectiveN", "(self, expr, index, priority=0, weight=1.0, abstol=1e-06, reltol=0.0, name='')", kDoc_setObjectiveN) {
  raise(PyExc_NotImplementedError, "Model.setObjectiveN");
}

// None marks a missing index, because 0 is itself a usable objective number.
RV_MEMBER(model_getObjective, "Model.getObjective", "(self, index=None)", kDoc_getObjective) {
  raise(PyExc_NotImplementedError, "Model.getObjective");
}

// Both x and y are required and have no default, so the points cannot be given as a single list of
// pairs.
RV_MEMBER(model_setPWLObj, "Model.setPWLObj", "(self, var, x, y)", kDoc_setPWLObj) {
  raise(PyExc_NotImplementedError, "Model.setPWLObj");
}

RV_MEMBER(model_getPWLObj, "Model.getPWLObj", "(self, var)", kDoc_getPWLObj) {
  raise(PyExc_NotImplementedError, "Model.getPWLObj");
}

RV_MEMBER(model_setParam, "Model.setParam", "(self, paramname, newval)", kDoc_setParam) {
  raise(PyExc_NotImplementedError, "Model.setParam");
}

// No help text is attached here, hence the nullptr; the signature string is the only description
// passed to the registration.
RV_MEMBER(model_fixTuneParam, "Model.fixTuneParam", "(self, paramname)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.fixTuneParam");
}

RV_MEMBER(model_resetParams, "Model.resetParams", "(self)", kDoc_resetParams) {
  raise(PyExc_NotImplementedError, "Model.resetParams");
}

RV_MEMBER(model_read, "Model.read", "(self, filename)", kDoc_read) {
  raise(PyExc_NotImplementedError, "Model.read");
}

// With None as the default, leaving out objs and passing None look the same to the body, while an
// empty list remains a distinct request for no elements.
RV_MEMBER(model_getAttr, "Model.getAttr", "(self, attrname, objs=None)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "Model.getAttr");
}

// The names arg1 and arg2 are neutral because their roles change with the number of arguments. As
// arg2 defaults to None, an explicit None cannot be told from the two-argument form, in which arg1
// is the value.
RV_MEMBER(model_setAttr, "Model.setAttr", "(self, attrname, arg1, arg2=None)", kDoc_setAttr) {
  raise(PyExc_NotImplementedError, "Model.setAttr");
}

RV_MEMBER(model_prefetchAttr, "Model.prefetchAttr", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.prefetchAttr");
}

RV_MEMBER(model_message, "Model.message", "(self, msg)", kDoc_message) {
  raise(PyExc_NotImplementedError, "Model.message");
}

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

// Compared with feasRelax, vlen and clen come before the lists, so vars is argument 5 here and
// argument 3 there, counting self as 0. A call that forwards from one to the other has to shift
// the positions. The double underscore matters in Python, which mangles such a name to
// _Model__feasrelax inside the class body.
RV_MEMBER(model_private_feasrelax, "Model.__feasrelax", "(self, relaxobjtype, minrelax, vlen, clen, vars, lbpen, ubpen, constrs, rhspen)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__feasrelax");
}

// Here vrelax and crelax are flags at positions 3 and 4, where feasRelax takes vars and lbpen, so
// arguments of the two cannot be swapped by position.
RV_MEMBER(model_feasRelaxS, "Model.feasRelaxS", "(self, relaxobjtype, minrelax, vrelax, crelax)", kDoc_feasRelaxS) {
  raise(PyExc_NotImplementedError, "Model.feasRelaxS");
}

// None of the list arguments has a default, so a caller who relaxes only bounds still has to write
// None for constrs and rhspen.
RV_MEMBER(model_feasRelax, "Model.feasRelax", "(self, relaxobjtype, minrelax, vars, lbpen, ubpen, constrs, rhspen)", kDoc_feasRelax) {
  raise(PyExc_NotImplementedError, "Model.feasRelax");
}

// The default '*' matches every name, so a call with just an attribute name filters nothing out by
// name.
RV_MEMBER(model_printAttr, "Model.printAttr", "(self, attrname, filter='*')", kDoc_printAttr) {
  raise(PyExc_NotImplementedError, "Model.printAttr");
}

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
