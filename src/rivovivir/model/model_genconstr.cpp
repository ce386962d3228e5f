// Model: SOS and general constraints.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_addSOS = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrMax = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrMin = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrAbs = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrAnd = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrOr = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrNorm = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrIndicator = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrPWL = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrPoly = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrExp = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrLogistic = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrExpA = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrLog = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrLogA = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrPow = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrSin = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrCos = nullptr;

// TODO(doc)
const char* const kDoc_addGenConstrTan = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrMax = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrMin = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrAbs = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrAnd = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrOr = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrNorm = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrIndicator = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrPWL = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrPoly = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrExp = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrExpA = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrLog = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrLogA = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrPow = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrLogistic = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrSin = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrCos = nullptr;

// TODO(doc)
const char* const kDoc_getGenConstrTan = nullptr;

RV_MEMBER(model_addSOS, "Model.addSOS", "(self, type, vars, wts=None)", kDoc_addSOS) {
  raise(PyExc_NotImplementedError, "Model.addSOS");
}

RV_MEMBER(model_addGenConstrMax, "Model.addGenConstrMax", "(self, resvar, vars, constant=None, name='')", kDoc_addGenConstrMax) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrMax");
}

RV_MEMBER(model_addGenConstrMin, "Model.addGenConstrMin", "(self, resvar, vars, constant=None, name='')", kDoc_addGenConstrMin) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrMin");
}

RV_MEMBER(model_addGenConstrAbs, "Model.addGenConstrAbs", "(self, resvar, argvar, name='')", kDoc_addGenConstrAbs) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrAbs");
}

RV_MEMBER(model_addGenConstrAnd, "Model.addGenConstrAnd", "(self, resvar, vars, name='')", kDoc_addGenConstrAnd) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrAnd");
}

RV_MEMBER(model_addGenConstrOr, "Model.addGenConstrOr", "(self, resvar, vars, name='')", kDoc_addGenConstrOr) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrOr");
}

RV_MEMBER(model_addGenConstrNorm, "Model.addGenConstrNorm", "(self, resvar, vars, which, name='')", kDoc_addGenConstrNorm) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrNorm");
}

RV_MEMBER(model_addGenConstrIndicator, "Model.addGenConstrIndicator", "(self, binvar, binval, lhs, sense=None, rhs=None, name='')", kDoc_addGenConstrIndicator) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrIndicator");
}

RV_MEMBER(model_addGenConstrPWL, "Model.addGenConstrPWL", "(self, xvar, yvar, xpts, ypts, name='')", kDoc_addGenConstrPWL) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrPWL");
}

RV_MEMBER(model_addGenConstrPoly, "Model.addGenConstrPoly", "(self, xvar, yvar, p, name='', options='')", kDoc_addGenConstrPoly) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrPoly");
}

RV_MEMBER(model_addGenConstrExp, "Model.addGenConstrExp", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrExp) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrExp");
}

RV_MEMBER(model_addGenConstrLogistic, "Model.addGenConstrLogistic", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrLogistic) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrLogistic");
}

RV_MEMBER(model_addGenConstrExpA, "Model.addGenConstrExpA", "(self, xvar, yvar, a, name='', options='')", kDoc_addGenConstrExpA) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrExpA");
}

RV_MEMBER(model_addGenConstrLog, "Model.addGenConstrLog", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrLog) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrLog");
}

RV_MEMBER(model_addGenConstrLogA, "Model.addGenConstrLogA", "(self, xvar, yvar, a, name='', options='')", kDoc_addGenConstrLogA) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrLogA");
}

RV_MEMBER(model_addGenConstrPow, "Model.addGenConstrPow", "(self, xvar, yvar, a, name='', options='')", kDoc_addGenConstrPow) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrPow");
}

RV_MEMBER(model_addGenConstrSin, "Model.addGenConstrSin", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrSin) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrSin");
}

RV_MEMBER(model_addGenConstrCos, "Model.addGenConstrCos", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrCos) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrCos");
}

RV_MEMBER(model_addGenConstrTan, "Model.addGenConstrTan", "(self, xvar, yvar, name='', options='')", kDoc_addGenConstrTan) {
  raise(PyExc_NotImplementedError, "Model.addGenConstrTan");
}

RV_MEMBER(model_getGenConstrMax, "Model.getGenConstrMax", "(self, genconstr)", kDoc_getGenConstrMax) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrMax");
}

RV_MEMBER(model_getGenConstrMin, "Model.getGenConstrMin", "(self, genconstr)", kDoc_getGenConstrMin) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrMin");
}

RV_MEMBER(model_getGenConstrAbs, "Model.getGenConstrAbs", "(self, genconstr)", kDoc_getGenConstrAbs) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrAbs");
}

RV_MEMBER(model_getGenConstrAnd, "Model.getGenConstrAnd", "(self, genconstr)", kDoc_getGenConstrAnd) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrAnd");
}

RV_MEMBER(model_getGenConstrOr, "Model.getGenConstrOr", "(self, genconstr)", kDoc_getGenConstrOr) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrOr");
}

RV_MEMBER(model_getGenConstrNorm, "Model.getGenConstrNorm", "(self, genconstr)", kDoc_getGenConstrNorm) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrNorm");
}

RV_MEMBER(model_getGenConstrIndicator, "Model.getGenConstrIndicator", "(self, genconstr)", kDoc_getGenConstrIndicator) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrIndicator");
}

RV_MEMBER(model_getGenConstrPWL, "Model.getGenConstrPWL", "(self, genconstr)", kDoc_getGenConstrPWL) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrPWL");
}

RV_MEMBER(model_getGenConstrPoly, "Model.getGenConstrPoly", "(self, genconstr)", kDoc_getGenConstrPoly) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrPoly");
}

RV_MEMBER(model_getGenConstrExp, "Model.getGenConstrExp", "(self, genconstr)", kDoc_getGenConstrExp) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrExp");
}

RV_MEMBER(model_getGenConstrExpA, "Model.getGenConstrExpA", "(self, genconstr)", kDoc_getGenConstrExpA) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrExpA");
}

RV_MEMBER(model_getGenConstrLog, "Model.getGenConstrLog", "(self, genconstr)", kDoc_getGenConstrLog) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrLog");
}

RV_MEMBER(model_getGenConstrLogA, "Model.getGenConstrLogA", "(self, genconstr)", kDoc_getGenConstrLogA) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrLogA");
}

RV_MEMBER(model_getGenConstrPow, "Model.getGenConstrPow", "(self, genconstr)", kDoc_getGenConstrPow) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrPow");
}

RV_MEMBER(model_getGenConstrLogistic, "Model.getGenConstrLogistic", "(self, genconstr)", kDoc_getGenConstrLogistic) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrLogistic");
}

RV_MEMBER(model_getGenConstrSin, "Model.getGenConstrSin", "(self, genconstr)", kDoc_getGenConstrSin) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrSin");
}

RV_MEMBER(model_getGenConstrCos, "Model.getGenConstrCos", "(self, genconstr)", kDoc_getGenConstrCos) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrCos");
}

RV_MEMBER(model_getGenConstrTan, "Model.getGenConstrTan", "(self, genconstr)", kDoc_getGenConstrTan) {
  raise(PyExc_NotImplementedError, "Model.getGenConstrTan");
}

}  // namespace
}  // namespace rv
