// The QuadExpr type object: allocation, release, garbage collection and
// the method table.
#include "expr/expr_types.h"

namespace rv {

namespace {

PyObject* quadexpr_new(PyTypeObject* type, PyObject*, PyObject*) {
  PyObject* self = type->tp_alloc(type, 0);
  if (!self) return nullptr;
  QuadExprObject* e = as_quadexpr(self);
  e->linexpr = Py_NewRef(Py_None);
  e->coeffs = Py_NewRef(Py_None);
  e->vars1 = Py_NewRef(Py_None);
  e->vars2 = Py_NewRef(Py_None);
  e->cont = Py_NewRef(Py_None);
  return self;
}

int quadexpr_traverse(PyObject* self, visitproc visit, void* arg) {
  QuadExprObject* e = as_quadexpr(self);
  Py_VISIT(e->linexpr);
  Py_VISIT(e->coeffs);
  Py_VISIT(e->vars1);
  Py_VISIT(e->vars2);
  Py_VISIT(e->cont);
  return 0;
}

int quadexpr_clear(PyObject* self) {
  QuadExprObject* e = as_quadexpr(self);
  PyObject** fields[] = {&e->linexpr, &e->coeffs, &e->vars1, &e->vars2, &e->cont};
  for (PyObject** f : fields) Py_SETREF(*f, Py_NewRef(Py_None));
  return 0;
}

void quadexpr_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  Py_TRASHCAN_BEGIN(self, quadexpr_dealloc)
  QuadExprObject* e = as_quadexpr(self);
  Py_CLEAR(e->linexpr);
  Py_CLEAR(e->coeffs);
  Py_CLEAR(e->vars1);
  Py_CLEAR(e->vars2);
  Py_CLEAR(e->cont);
  Py_TYPE(self)->tp_free(self);
  Py_TRASHCAN_END
}

PyObject* quadexpr_pending(PyObject* self, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_NotImplementedError, "QuadExpr method is not implemented yet");
  return nullptr;
}

#define RV_PENDING(name)                                                                 \
  {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(quadexpr_pending)), \
   METH_VARARGS | METH_KEYWORDS, nullptr}

PyMethodDef quadexpr_methods[] = {
    RV_PENDING("_asprettystring"), RV_PENDING("_flatten"), RV_PENDING("_normalize"),
    RV_PENDING("add"),             RV_PENDING("addConstant"), RV_PENDING("addTerms"),
    RV_PENDING("_mul"),            RV_PENDING("size"),     RV_PENDING("getLinExpr"),
    RV_PENDING("getCoeff"),        RV_PENDING("getVar1"),  RV_PENDING("getVar2"),
    RV_PENDING("getValue"),        RV_PENDING("remove"),   RV_PENDING("clear"),
    RV_PENDING("copy"),            RV_PENDING("__radd__"), RV_PENDING("__rsub__"),
    RV_PENDING("__rmul__"),
    {"__reduce__", quadexpr_reduce, METH_NOARGS, nullptr},
    {"__setstate__", quadexpr_setstate, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyTypeObject QuadExprType = {PyVarObject_HEAD_INIT(nullptr, 0)};

void init_quadexpr_type() {
  PyTypeObject& t = QuadExprType;
  t.tp_name = "rivovivir.QuadExpr";
  t.tp_basicsize = sizeof(QuadExprObject);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  t.tp_new = quadexpr_new;
  t.tp_dealloc = quadexpr_dealloc;
  t.tp_traverse = quadexpr_traverse;
  t.tp_clear = quadexpr_clear;
  t.tp_methods = quadexpr_methods;
  t.tp_hash = PyObject_HashNotImplemented;
}

}  // namespace rv
