// Model: matrix variables, constraints and objectives.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// TODO(doc)
const char* const kDoc_addMVar = nullptr;

// TODO(doc)
const char* const kDoc_addMConstr = nullptr;

// TODO(doc)
const char* const kDoc_addMQConstr = nullptr;

// TODO(doc)
const char* const kDoc_getA = nullptr;

// TODO(doc)
const char* const kDoc_setMObjective = nullptr;

RV_MEMBER(model_addMVar, "Model.addMVar", "(self, shape, lb=None, ub=None, obj=None, vtype=None, name=None)", kDoc_addMVar) {
  raise(PyExc_NotImplementedError, "Model.addMVar");
}

RV_MEMBER(model_internal_addNDConstr, "Model._addNDConstr", "(self, ndle, sense, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._addNDConstr");
}

RV_MEMBER(model_internal_addNDQConstr, "Model._addNDQConstr", "(self, ndqe, sense, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._addNDQConstr");
}

RV_MEMBER(model_internal_createX, "Model._createX", "(self, x)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._createX");
}

RV_MEMBER(model_internal_nd_indexed_names, "Model._nd_indexed_names", "(prefix, shape)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._nd_indexed_names");
}

RV_MEMBER(model_addMConstr, "Model.addMConstr", "(self, A, x, sense, b, name='')", kDoc_addMConstr) {
  raise(PyExc_NotImplementedError, "Model.addMConstr");
}

RV_MEMBER(model_addMQConstr, "Model.addMQConstr", "(self, Q, c, sense, rhs, xQ_L=None, xQ_R=None, xc=None, name='')", kDoc_addMQConstr) {
  raise(PyExc_NotImplementedError, "Model.addMQConstr");
}

RV_MEMBER(model_getA, "Model.getA", "(self)", kDoc_getA) {
  raise(PyExc_NotImplementedError, "Model.getA");
}

RV_MEMBER(model_getQ, "Model.getQ", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Model.getQ");
}

RV_MEMBER(model_internal_v811_setMObjective, "Model._v811_setMObjective", "(self, Q, c)", nullptr) {
  raise(PyExc_NotImplementedError, "Model._v811_setMObjective");
}

RV_MEMBER(model_setMObjective, "Model.setMObjective", "(self, Q, c, constant, xQ_L=None, xQ_R=None, xc=None, sense=None)", kDoc_setMObjective) {
  raise(PyExc_NotImplementedError, "Model.setMObjective");
}

}  // namespace
}  // namespace rv
