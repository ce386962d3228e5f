// Model: objectives, attributes, parameters, files, derived models and reports.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_write = nullptr;

// TODO(doc)
const char* const kDoc_getParamInfo = nullptr;

// TODO(doc)
const char* const kDoc_setObjective = nullptr;

// TODO(doc)
const char* const kDoc_setObjectiveN = nullptr;

// TODO(doc)
const char* const kDoc_getObjective = nullptr;

// TODO(doc)
const char* const kDoc_setPWLObj = nullptr;

// TODO(doc)
const char* const kDoc_getPWLObj = nullptr;

// TODO(doc)
const char* const kDoc_setParam = nullptr;

// TODO(doc)
const char* const kDoc_resetParams = nullptr;

// TODO(doc)
const char* const kDoc_read = nullptr;

// TODO(doc)
const char* const kDoc_getAttr = nullptr;

// TODO(doc)
const char* const kDoc_setAttr = nullptr;

// TODO(doc)
const char* const kDoc_message = nullptr;

// TODO(doc)
const char* const kDoc_relax = nullptr;

// TODO(doc)
const char* const kDoc_fixed = nullptr;

// TODO(doc)
const char* const kDoc_presolve = nullptr;

// TODO(doc)
const char* const kDoc_dualize = nullptr;

// TODO(doc)
const char* const kDoc_feasibility = nullptr;

// TODO(doc)
const char* const kDoc_linearize = nullptr;

// TODO(doc)
const char* const kDoc_singleScenarioModel = nullptr;

// TODO(doc)
const char* const kDoc_feasRelaxS = nullptr;

// TODO(doc)
const char* const kDoc_feasRelax = nullptr;

// TODO(doc)
const char* const kDoc_printAttr = nullptr;

// TODO(doc)
const char* const kDoc_printQuality = nullptr;

// TODO(doc)
const char* const kDoc_printStats = nullptr;

RV_MEMBER(model_internal_splitlongmessage, "Model._splitlongmessage", "(self, longstring, sep=' ', length=90)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._splitlongmessage");
}

RV_MEMBER(model_display, "Model.display", "(self, obj=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.display");
}

RV_MEMBER(model_write, "Model.write", "(self, filename)", kDoc_write) {
  raise(PyExc_NotImplementedError, "Model.write");
}

RV_MEMBER(model_getParamInfo, "Model.getParamInfo", "(self, paramname)", kDoc_getParamInfo) {
  raise(PyExc_NotImplementedError, "Model.getParamInfo");
}

RV_MEMBER(model_setObjective, "Model.setObjective", "(self, expr, sense=None)", kDoc_setObjective) {
  raise(PyExc_NotImplementedError, "Model.setObjective");
}

RV_MEMBER(model_setObjectiveN, "Model.setObjectiveN", "(self, expr, index, priority=0, weight=1.0, abstol=1e-06, reltol=0.0, name='')", kDoc_setObjectiveN) {
  raise(PyExc_NotImplementedError, "Model.setObjectiveN");
}

RV_MEMBER(model_getObjective, "Model.getObjective", "(self, index=None)", kDoc_getObjective) {
  raise(PyExc_NotImplementedError, "Model.getObjective");
}

RV_MEMBER(model_setPWLObj, "Model.setPWLObj", "(self, var, x, y)", kDoc_setPWLObj) {
  raise(PyExc_NotImplementedError, "Model.setPWLObj");
}

RV_MEMBER(model_getPWLObj, "Model.getPWLObj", "(self, var)", kDoc_getPWLObj) {
  raise(PyExc_NotImplementedError, "Model.getPWLObj");
}

RV_MEMBER(model_setParam, "Model.setParam", "(self, paramname, newval)", kDoc_setParam) {
  raise(PyExc_NotImplementedError, "Model.setParam");
}

RV_MEMBER(model_fixTuneParam, "Model.fixTuneParam", "(self, paramname)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.fixTuneParam");
}

RV_MEMBER(model_resetParams, "Model.resetParams", "(self)", kDoc_resetParams) {
  raise(PyExc_NotImplementedError, "Model.resetParams");
}

RV_MEMBER(model_read, "Model.read", "(self, filename)", kDoc_read) {
  raise(PyExc_NotImplementedError, "Model.read");
}

RV_MEMBER(model_getAttr, "Model.getAttr", "(self, attrname, objs=None)", kDoc_getAttr) {
  raise(PyExc_NotImplementedError, "Model.getAttr");
}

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

RV_MEMBER(model_private_feasrelax, "Model.__feasrelax", "(self, relaxobjtype, minrelax, vlen, clen, vars, lbpen, ubpen, constrs, rhspen)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__feasrelax");
}

RV_MEMBER(model_feasRelaxS, "Model.feasRelaxS", "(self, relaxobjtype, minrelax, vrelax, crelax)", kDoc_feasRelaxS) {
  raise(PyExc_NotImplementedError, "Model.feasRelaxS");
}

RV_MEMBER(model_feasRelax, "Model.feasRelax", "(self, relaxobjtype, minrelax, vars, lbpen, ubpen, constrs, rhspen)", kDoc_feasRelax) {
  raise(PyExc_NotImplementedError, "Model.feasRelax");
}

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
