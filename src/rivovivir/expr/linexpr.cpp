// The LinExpr type object: allocation, release, garbage collection and
// the method table.
#include "expr/expr_types.h"

namespace rv {

namespace {

PyObject* linexpr_new(PyTypeObject* type, PyObject*, PyObject*) {
  PyObject* self = type->tp_alloc(type, 0);
  if (!self) return nullptr;
  LinExprObject* e = as_linexpr(self);
  e->constant = 0.0;
  e->coeffs = Py_NewRef(Py_None);
  e->vars = Py_NewRef(Py_None);
  e->cont = Py_NewRef(Py_None);
  return self;
}

int linexpr_traverse(PyObject* self, visitproc visit, void* arg) {
  LinExprObject* e = as_linexpr(self);
  Py_VISIT(e->coeffs);
  Py_VISIT(e->vars);
  Py_VISIT(e->cont);
  return 0;
}

int linexpr_clear(PyObject* self) {
  LinExprObject* e = as_linexpr(self);
  Py_CLEAR(e->coeffs);
  Py_CLEAR(e->vars);
  Py_CLEAR(e->cont);
  e->coeffs = Py_NewRef(Py_None);
  e->vars = Py_NewRef(Py_None);
  e->cont = Py_NewRef(Py_None);
  return 0;
}

void linexpr_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  // Long tail chains release through the trashcan, not C recursion.
  Py_TRASHCAN_BEGIN(self, linexpr_dealloc)
  LinExprObject* e = as_linexpr(self);
  Py_CLEAR(e->coeffs);
  Py_CLEAR(e->vars);
  Py_CLEAR(e->cont);
  Py_TYPE(self)->tp_free(self);
  Py_TRASHCAN_END
}

PyObject* linexpr_pending(PyObject* self, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_NotImplementedError, "LinExpr method is not implemented yet");
  return nullptr;
}

#define RV_PENDING(name) \
  {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(linexpr_pending)), METH_VARARGS | METH_KEYWORDS, nullptr}

PyMethodDef linexpr_methods[] = {
    RV_PENDING("_asprettystring"), RV_PENDING("_dbgprint"), RV_PENDING("_is_nested"),
    RV_PENDING("_flatten"),        RV_PENDING("_normalize"), RV_PENDING("add"),
    RV_PENDING("addConstant"),     RV_PENDING("addTerms"),  RV_PENDING("_mul"),
    RV_PENDING("size"),            RV_PENDING("getConstant"), RV_PENDING("getCoeff"),
    RV_PENDING("getVar"),          RV_PENDING("getValue"),  RV_PENDING("remove"),
    RV_PENDING("clear"),           RV_PENDING("copy"),      RV_PENDING("__radd__"),
    RV_PENDING("__rsub__"),        RV_PENDING("__rmul__"),
    {"__reduce__", linexpr_reduce, METH_NOARGS, nullptr},
    {"__setstate__", linexpr_setstate, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyTypeObject LinExprType = {PyVarObject_HEAD_INIT(nullptr, 0)};

void init_linexpr_type() {
  PyTypeObject& t = LinExprType;
  t.tp_name = "rivovivir.LinExpr";
  t.tp_basicsize = sizeof(LinExprObject);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  t.tp_new = linexpr_new;
  t.tp_dealloc = linexpr_dealloc;
  t.tp_traverse = linexpr_traverse;
  t.tp_clear = linexpr_clear;
  t.tp_methods = linexpr_methods;
  t.tp_hash = PyObject_HashNotImplemented;
}

}  // namespace rv
