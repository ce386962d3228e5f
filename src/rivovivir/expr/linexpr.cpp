// The LinExpr type object: allocation, release, garbage collection, and
// the slots and methods assembled from the units that implement them.
#include "expr/expr_types.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_methods.h"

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

void release_fields(PyObject* self) {
  LinExprObject* e = as_linexpr(self);
  Py_CLEAR(e->coeffs);
  Py_CLEAR(e->vars);
  Py_CLEAR(e->cont);
  Py_TYPE(self)->tp_free(self);
}

void linexpr_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  PyObject* cont = as_linexpr(self)->cont;
  if (!cont || cont == Py_None) return release_fields(self);
  // Long tail chains release through the trashcan, not C recursion.
  Py_TRASHCAN_BEGIN(self, linexpr_dealloc)
  release_fields(self);
  Py_TRASHCAN_END
}

}  // namespace

PyTypeObject LinExprType = {PyVarObject_HEAD_INIT(nullptr, 0)};

void init_linexpr_type() {
  using namespace lin::methods;
  // The method table in the type's documented order.
  static PyMethodDef table[] = {
      kAsPrettyString, kDbgPrint, kIsNested, kFlatten, kNormalize, kAdd, kAddConstant,
      kAddTerms,       kMul,      kSize,     kGetConstant, kGetCoeff, kGetVar, kGetValue,
      kRemove,         kClear,    kCopy,     kRadd, kRsub, kRmul,
      {"__reduce__", linexpr_reduce, METH_NOARGS, nullptr},
      {"__setstate__", linexpr_setstate, METH_O, nullptr},
      {nullptr, nullptr, 0, nullptr},
  };
  PyTypeObject& t = LinExprType;
  t.tp_name = "rivovivir.LinExpr";
  t.tp_basicsize = sizeof(LinExprObject);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  t.tp_new = linexpr_new;
  t.tp_dealloc = linexpr_dealloc;
  t.tp_traverse = linexpr_traverse;
  t.tp_clear = linexpr_clear;
  t.tp_init = init;
  t.tp_str = str;
  t.tp_repr = repr;
  t.tp_as_number = number_methods();
  t.tp_richcompare = lin::richcompare;
  t.tp_methods = table;
  t.tp_hash = PyObject_HashNotImplemented;
}

}  // namespace rv
