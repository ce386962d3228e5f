// Model: creation, disposal, element lists, update, solving and callback-time methods.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kDoc_dispose =
    "\n"
    "    ROUTINE:\n"
    "      dispose()\n"
    "\n"
    "    PURPOSE:\n"
    "      Free all resources associated with this Model object.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.dispose()\n"
    "\n"
    "    NOTES:\n"
    "      After this method is called, this Model object must no longer be used.\n"
    "    ";

const char* const kDoc_close =
    "\n"
    "    ROUTINE:\n"
    "      close()\n"
    "\n"
    "    Synonymous to Model.dispose().\n"
    "    ";

const char* const kDoc_getVars =
    "\n"
    "    ROUTINE:\n"
    "      getVars()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of variables in the model.\n"
    "      Variables added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of Var objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      vars = model.getVars()\n"
    "      x0 = model.getVars()[0]\n"
    "    ";

const char* const kDoc_getConstrs =
    "\n"
    "    ROUTINE:\n"
    "      getConstrs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of linear constraints in the model.\n"
    "      Constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of Constr objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      constrs = model.getConstrs()\n"
    "      c0 = model.getConstrs()[0]\n"
    "    ";

const char* const kDoc_getJSONSolution =
    "\n"
    "    ROUTINE:\n"
    "      getJSONSolution()\n"
    "\n"
    "    PURPOSE:\n"
    "      After a call to optimize(), retrieve the resulting solution, together\n"
    "      with the related model attributes, as a JSON string.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A JSON string representation to the current solution.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.optimize()\n"
    "      print(model.getJSONSolution())\n"
    "    ";

const char* const kDoc_getSOSs =
    "\n"
    "    ROUTINE:\n"
    "      getSOSs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of SOS constraints in the model.\n"
    "      SOS constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of SOS objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      soss = model.getSOSs()\n"
    "    ";

const char* const kDoc_getQConstrs =
    "\n"
    "    ROUTINE:\n"
    "      getQConstrs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of quadratic constraints in the model.\n"
    "      Constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of QConstr objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      qconstrs = model.getQConstrs()\n"
    "    ";

const char* const kDoc_getGenConstrs =
    "\n"
    "    ROUTINE:\n"
    "      getGenConstrs()\n"
    "\n"
    "    PURPOSE:\n"
    "      Obtain a list of general constraints in the model.\n"
    "      Constraints added since the last update are not listed yet.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A list of GenConstr objects.\n"
    "\n"
    "    EXAMPLE:\n"
    "      genconstrs = model.getGenConstrs()\n"
    "    ";

const char* const kDoc_getVarByName =
    "\n"
    "    ROUTINE:\n"
    "      getVarByName(name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve a variable with the specified name from the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      name (string): Name of the variable to look for.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A Var object, or None if no matching variable is found.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.getVarByName(\"x\")\n"
    "    ";

const char* const kDoc_getConstrByName =
    "\n"
    "    ROUTINE:\n"
    "      getConstrByName(name)\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve a linear constraint with the specified name from the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      name (string): Name of the constraint to look for.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A Constr object, or None if no matching variable is found.\n"
    "\n"
    "    EXAMPLE:\n"
    "      c = model.getConstrByName(\"capacity\")\n"
    "    ";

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
    "      bound method or any other callable is refused.  An exception raised\n"
    "      inside the callback is reported but does not stop the solve.\n"
    "    ";

const char* const kDoc_optimizeBatch =
    "\n"
    "    ROUTINE:\n"
    "      optimizeBatch()\n"
    "\n"
    "    PURPOSE:\n"
    "      Submit the model as a batch optimization request.  Pending\n"
    "      modifications are processed first.  For a batch request the model\n"
    "      needs at least one tag (for example a variable's VTag attribute).\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The ID of the batch request, a string.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x.VTag = \"x\"\n"
    "      batchid = model.optimizeBatch()\n"
    "      batch = pm.Batch(batchid)\n"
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

const char* const kDoc_remove =
    "\n"
    "    ROUTINE:\n"
    "      remove(items)\n"
    "\n"
    "    PURPOSE:\n"
    "      Remove variables, linear, quadratic, SOS or general constraints from\n"
    "      the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      items: A Var, Constr, QConstr, SOS, GenConstr, MVar, MConstr or\n"
    "        MQConstr object, or a list, tuple or dict of them (nested to any\n"
    "        depth; of a dict, the values are removed).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.remove(model.getVars()[0])\n"
    "      model.remove(model.getConstrs()[0:3])\n"
    "      model.remove(x)\n"
    "\n"
    "    NOTES:\n"
    "      Removals take effect at the next update() (or optimize()).  An element\n"
    "      added since the last update cannot be removed before that update.\n"
    "    ";

const char* const kDoc_reset =
    "\n"
    "    ROUTINE:\n"
    "      reset(clearall)\n"
    "\n"
    "    PURPOSE:\n"
    "      Reset the model to an unsolved state, discarding any resident\n"
    "      solution information.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      clearall (int, optional): When nonzero, also discard MIP starts,\n"
    "        variable hints, branching priorities, lazy flags and partition\n"
    "        information (default is 0).\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.reset()\n"
    "      model.reset(1)\n"
    "    ";

const char* const kDoc_update =
    "\n"
    "    ROUTINE:\n"
    "      update()\n"
    "\n"
    "    PURPOSE:\n"
    "      Process any pending model modifications: added and removed\n"
    "      elements, and changes such as a new variable bound, become part of\n"
    "      the model.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x = model.addVar(name=\"x\")\n"
    "      model.update()\n"
    "      x.ub = 10.0\n"
    "      model.update()\n"
    "\n"
    "    NOTES:\n"
    "      Elements added since the last update can be used in new constraints\n"
    "      right away only while the parameter UpdateMode is 1 (its default);\n"
    "      they are listed by getVars() and getConstrs(), and their attributes\n"
    "      can be read, only after an update.\n"
    "    ";

const char* const kDoc_copy =
    "\n"
    "    ROUTINE:\n"
    "      copy()\n"
    "\n"
    "    PURPOSE:\n"
    "      Create a copy of the model.  The copy is a new, independent Model\n"
    "      object on the same environment.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The new Model object.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model2 = model.copy()\n"
    "      model2.optimize()\n"
    "    ";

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

RV_MEMBER(model_dunder_init, "Model.__init__", "(self, name='', env=None, cmodel=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__init__");
}

RV_MEMBER(model_dunder_dir, "Model.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__dir__");
}

RV_MEMBER(model_dunder_del, "Model.__del__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__del__");
}

RV_MEMBER(model_dispose, "Model.dispose", "(self)", kDoc_dispose) {
  raise(PyExc_NotImplementedError, "Model.dispose");
}

RV_MEMBER(model_internal_typename, "Model._typename", "(self)", nullptr) {
  return py::str("Model");
}

RV_MEMBER(model_internal_typeenum, "Model._typeenum", "(self)", nullptr) {
  return py::int_(0);
}

RV_MEMBER(model_close, "Model.close", "(self)", kDoc_close) {
  raise(PyExc_NotImplementedError, "Model.close");
}

RV_MEMBER(model_dunder_enter, "Model.__enter__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__enter__");
}

RV_MEMBER(model_dunder_exit, "Model.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__exit__");
}

RV_MEMBER(model_dunder_repr, "Model.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__repr__");
}

RV_MEMBER(model_dunder_getattr, "Model.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getattr__");
}

RV_MEMBER(model_dunder_setattr, "Model.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__setattr__");
}

RV_MEMBER(model_private_setup, "Model.__setup", "(self, empty=False)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__setup");
}

RV_MEMBER(model_private_getVar, "Model.__getVar", "(self, j)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getVar");
}

RV_MEMBER(model_private_getConstr, "Model.__getConstr", "(self, i)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getConstr");
}

RV_MEMBER(model_private_getSOS, "Model.__getSOS", "(self, s)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getSOS");
}

RV_MEMBER(model_private_getQConstr, "Model.__getQConstr", "(self, i)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getQConstr");
}

RV_MEMBER(model_private_getGenConstr, "Model.__getGenConstr", "(self, i)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getGenConstr");
}

RV_MEMBER(model_internal_owns, "Model._owns", "(self, object)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._owns");
}

RV_MEMBER(model_private_isAttrAvailable, "Model.__isAttrAvailable", "(self, attrname)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__isAttrAvailable");
}

RV_MEMBER(model_getVars, "Model.getVars", "(self)", kDoc_getVars) {
  raise(PyExc_NotImplementedError, "Model.getVars");
}

RV_MEMBER(model_getConstrs, "Model.getConstrs", "(self)", kDoc_getConstrs) {
  raise(PyExc_NotImplementedError, "Model.getConstrs");
}

RV_MEMBER(model_getJSONSolution, "Model.getJSONSolution", "(self)", kDoc_getJSONSolution) {
  raise(PyExc_NotImplementedError, "Model.getJSONSolution");
}

RV_MEMBER(model_getSOSs, "Model.getSOSs", "(self)", kDoc_getSOSs) {
  raise(PyExc_NotImplementedError, "Model.getSOSs");
}

RV_MEMBER(model_getQConstrs, "Model.getQConstrs", "(self)", kDoc_getQConstrs) {
  raise(PyExc_NotImplementedError, "Model.getQConstrs");
}

RV_MEMBER(model_getGenConstrs, "Model.getGenConstrs", "(self)", kDoc_getGenConstrs) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrs");
}

RV_MEMBER(model_getVarByName, "Model.getVarByName", "(self, name)", kDoc_getVarByName) {
  raise(PyExc_NotImplementedError, "Model.getVarByName");
}

RV_MEMBER(model_getConstrByName, "Model.getConstrByName", "(self, name)", kDoc_getConstrByName) {
  raise(PyExc_NotImplementedError, "Model.getConstrByName");
}

RV_MEMBER(model_getConcurrentEnv, "Model.getConcurrentEnv", "(self, num)", kDoc_getConcurrentEnv) {
  raise(PyExc_NotImplementedError, "Model.getConcurrentEnv");
}

RV_MEMBER(model_discardConcurrentEnvs, "Model.discardConcurrentEnvs", "(self)", kDoc_discardConcurrentEnvs) {
  raise(PyExc_NotImplementedError, "Model.discardConcurrentEnvs");
}

RV_MEMBER(model_getMultiobjEnv, "Model.getMultiobjEnv", "(self, num)", kDoc_getMultiobjEnv) {
  raise(PyExc_NotImplementedError, "Model.getMultiobjEnv");
}

RV_MEMBER(model_discardMultiobjEnvs, "Model.discardMultiobjEnvs", "(self)", kDoc_discardMultiobjEnvs) {
  raise(PyExc_NotImplementedError, "Model.discardMultiobjEnvs");
}

RV_MEMBER(model_optimize, "Model.optimize", "(self, callback=None)", kDoc_optimize) {
  raise(PyExc_NotImplementedError, "Model.optimize");
}

RV_MEMBER(model_optimizeBatch, "Model.optimizeBatch", "(self)", kDoc_optimizeBatch) {
  raise(PyExc_NotImplementedError, "Model.optimizeBatch");
}

RV_MEMBER(model_computeIIS, "Model.computeIIS", "(self, callback=None)", kDoc_computeIIS) {
  raise(PyExc_NotImplementedError, "Model.computeIIS");
}

RV_MEMBER(model_tune, "Model.tune", "(self)", kDoc_tune) {
  raise(PyExc_NotImplementedError, "Model.tune");
}

RV_MEMBER(model_getTuneResult, "Model.getTuneResult", "(self, i)", kDoc_getTuneResult) {
  raise(PyExc_NotImplementedError, "Model.getTuneResult");
}

RV_MEMBER(model_remove, "Model.remove", "(self, items)", kDoc_remove) {
  raise(PyExc_NotImplementedError, "Model.remove");
}

RV_MEMBER(model_internal_removeone, "Model._removeone", "(self, item)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._removeone");
}

RV_MEMBER(model_reset, "Model.reset", "(self, clearall=0)", kDoc_reset) {
  raise(PyExc_NotImplementedError, "Model.reset");
}

RV_MEMBER(model_update, "Model.update", "(self)", kDoc_update) {
  raise(PyExc_NotImplementedError, "Model.update");
}

RV_MEMBER(model_copy, "Model.copy", "(self)", kDoc_copy) {
  raise(PyExc_NotImplementedError, "Model.copy");
}

RV_MEMBER(model_terminate, "Model.terminate", "(self)", kDoc_terminate) {
  raise(PyExc_NotImplementedError, "Model.terminate");
}

RV_MEMBER(model_cbProceed, "Model.cbProceed", "(self)", kDoc_cbProceed) {
  raise(PyExc_NotImplementedError, "Model.cbProceed");
}

RV_MEMBER(model_cbStopOneMultiObj, "Model.cbStopOneMultiObj", "(self, objnum)", kDoc_cbStopOneMultiObj) {
  raise(PyExc_NotImplementedError, "Model.cbStopOneMultiObj");
}

RV_MEMBER(model_cbGet, "Model.cbGet", "(self, what)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbGet");
}

RV_MEMBER(model_internal_map_coldata_to_vars, "Model._map_coldata_to_vars", "(coldata, v, dtype=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._map_coldata_to_vars");
}

RV_MEMBER(model_cbGetNodeRel, "Model.cbGetNodeRel", "(self, vars)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbGetNodeRel");
}

RV_MEMBER(model_cbGetSolution, "Model.cbGetSolution", "(self, vars)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbGetSolution");
}

RV_MEMBER(model_cbSetSolution, "Model.cbSetSolution", "(self, vars, solution)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbSetSolution");
}

RV_MEMBER(model_cbUseSolution, "Model.cbUseSolution", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbUseSolution");
}

RV_MEMBER(model_cbCut, "Model.cbCut", "(self, lhs, sense=None, rhs=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbCut");
}

RV_MEMBER(model_cbLazy, "Model.cbLazy", "(self, lhs, sense=None, rhs=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.cbLazy");
}

RV_MEMBER(model_private_cbCutOrLazy, "Model.__cbCutOrLazy", "(self, lhs, sense, isCut)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__cbCutOrLazy");
}

}  // namespace
}  // namespace rv
