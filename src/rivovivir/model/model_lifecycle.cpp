// Model: creation, disposal, element lists, update, solving and callback-time methods.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_dispose = nullptr;

// TODO(doc)
const char* const kDoc_close = nullptr;

// TODO(doc)
const char* const kDoc_getVars = nullptr;

// TODO(doc)
const char* const kDoc_getConstrs = nullptr;

// TODO(doc)
const char* const kDoc_getJSONSolution = nullptr;

// TODO(doc)
const char* const kDoc_getSOSs = nullptr;

// TODO(doc)
const char* const kDoc_getQConstrs = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrs = nullptr;

// TODO(doc)
const char* const kDoc_getVarByName = nullptr;

// TODO(doc)
const char* const kDoc_getConstrByName = nullptr;

// TODO(doc)
const char* const kDoc_getConcurrentEnv = nullptr;

// TODO(doc)
const char* const kDoc_discardConcurrentEnvs = nullptr;

// TODO(doc)
const char* const kDoc_getMultiobjEnv = nullptr;

// TODO(doc)
const char* const kDoc_discardMultiobjEnvs = nullptr;

// TODO(doc)
const char* const kDoc_optimize = nullptr;

// TODO(doc)
const char* const kDoc_optimizeBatch = nullptr;

// TODO(doc)
const char* const kDoc_computeIIS = nullptr;

// TODO(doc)
const char* const kDoc_tune = nullptr;

// TODO(doc)
const char* const kDoc_getTuneResult = nullptr;

// TODO(doc)
const char* const kDoc_remove = nullptr;

// TODO(doc)
const char* const kDoc_reset = nullptr;

// TODO(doc)
const char* const kDoc_update = nullptr;

// TODO(doc)
const char* const kDoc_copy = nullptr;

// TODO(doc)
const char* const kDoc_terminate = nullptr;

// TODO(doc)
const char* const kDoc_cbProceed = nullptr;

// TODO(doc)
const char* const kDoc_cbStopOneMultiObj = nullptr;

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
