// Model: solving, tuning and the callback-time methods.
#include "module/api.h"
#include "module/registry.h"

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
