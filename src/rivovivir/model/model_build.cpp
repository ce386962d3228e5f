// Model: adding variables and scalar constraints, coefficient queries.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_addVar = nullptr;

// TODO(doc)
const char* const kDoc_addVars = nullptr;

// TODO(doc)
const char* const kDoc_addLConstr = nullptr;

// TODO(doc)
const char* const kDoc_addConstr = nullptr;

// TODO(doc)
const char* const kDoc_addQConstr = nullptr;

// TODO(doc)
const char* const kDoc_addRange = nullptr;

// TODO(doc)
const char* const kDoc_addConstrs = nullptr;

// TODO(doc)
const char* const kDoc_getCoeff = nullptr;

// TODO(doc)
const char* const kDoc_chgCoeff = nullptr;

// TODO(doc)
const char* const kDoc_getCol = nullptr;

// TODO(doc)
const char* const kDoc_getRow = nullptr;

// TODO(doc)
const char* const kDoc_getSOS = nullptr;

// TODO(doc)
const char* const kDoc_getQCRow = nullptr;

RV_MEMBER(model_private_indexname, "Model.__indexname", "(name, index)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__indexname");
}

RV_MEMBER(model_private_genexpr_key, "Model.__genexpr_key", "(x)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__genexpr_key");
}

RV_MEMBER(model_addVar, "Model.addVar", "(self, lb=0.0, ub=1e+100, obj=0.0, vtype='C', name='', column=None)", kDoc_addVar) {
  raise(PyExc_NotImplementedError, "Model.addVar");
}

RV_MEMBER(model_addVars, "Model.addVars", "(self, *indexes, **kwargs)", kDoc_addVars) {
  raise(PyExc_NotImplementedError, "Model.addVars");
}

RV_MEMBER(model_addLConstr, "Model.addLConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addLConstr) {
  raise(PyExc_NotImplementedError, "Model.addLConstr");
}

RV_MEMBER(model_private_addConstr, "Model.__addConstr", "(self, expr, sense, lower, upper, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__addConstr");
}

RV_MEMBER(model_addConstr, "Model.addConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addConstr) {
  raise(PyExc_NotImplementedError, "Model.addConstr");
}

RV_MEMBER(model_addQConstr, "Model.addQConstr", "(self, lhs, sense=None, rhs=None, name='')", kDoc_addQConstr) {
  raise(PyExc_NotImplementedError, "Model.addQConstr");
}

RV_MEMBER(model_addRange, "Model.addRange", "(self, expr, lower, upper, name='')", kDoc_addRange) {
  raise(PyExc_NotImplementedError, "Model.addRange");
}

RV_MEMBER(model_addConstrs, "Model.addConstrs", "(self, constrs, name='')", kDoc_addConstrs) {
  raise(PyExc_NotImplementedError, "Model.addConstrs");
}

RV_MEMBER(model_getCoeff, "Model.getCoeff", "(self, constr, var)", kDoc_getCoeff) {
  raise(PyExc_NotImplementedError, "Model.getCoeff");
}

RV_MEMBER(model_chgCoeff, "Model.chgCoeff", "(self, constr, var, newvalue)", kDoc_chgCoeff) {
  raise(PyExc_NotImplementedError, "Model.chgCoeff");
}

RV_MEMBER(model_getCol, "Model.getCol", "(self, var)", kDoc_getCol) {
  raise(PyExc_NotImplementedError, "Model.getCol");
}

RV_MEMBER(model_getRow, "Model.getRow", "(self, constr)", kDoc_getRow) {
  raise(PyExc_NotImplementedError, "Model.getRow");
}

RV_MEMBER(model_getSOS, "Model.getSOS", "(self, sos)", kDoc_getSOS) {
  raise(PyExc_NotImplementedError, "Model.getSOS");
}

RV_MEMBER(model_getQCRow, "Model.getQCRow", "(self, qc)", kDoc_getQCRow) {
  raise(PyExc_NotImplementedError, "Model.getQCRow");
}

RV_MEMBER(model_private_getupdatemode, "Model.__getupdatemode", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.__getupdatemode");
}

RV_MEMBER(model__listify_dunder_init, "Model._Model__listify.__init__", "(self, *indexes, **kwargs)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._Model__listify.__init__");
}

RV_MEMBER(model__listify_flatten, "Model._Model__listify.flatten", "(self, x)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._Model__listify.flatten");
}

RV_MEMBER(model__listify_listify, "Model._Model__listify.listify", "(self, arg, default)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._Model__listify.listify");
}

}  // namespace
}  // namespace rv
