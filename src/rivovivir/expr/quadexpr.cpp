// The QuadExpr type object: allocation, release, garbage collection, and
// the slots and methods assembled from the units that implement them.
#include "expr/expr_types.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_methods.h"

namespace rv {

namespace {

// Sets up the QuadExpr type and the life cycle of its instances. Allocation fills the five
// reference fields with None, so an object whose `__init__` has not run already holds valid
// references. The collector visits those same five fields and resets them to None to break cycles,
// while deallocation releases them for good. `init_quadexpr_type` fills the static type object and
// must run before PyType_Ready is called on it.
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

// Fields return to None, not null, because the object may still be reached after its cycle is
// broken. Py_SETREF stores the new value before releasing the old one, whose release can run other
// code.
int quadexpr_clear(PyObject* self) {
  QuadExprObject* e = as_quadexpr(self);
  PyObject** fields[] = {&e->linexpr, &e->coeffs, &e->vars1, &e->vars2, &e->cont};
  for (PyObject** f : fields) Py_SETREF(*f, Py_NewRef(Py_None));
  return 0;
}

// Ends by freeing the memory, so `self` must not be touched after this call.
void release_fields(PyObject* self) {
  QuadExprObject* e = as_quadexpr(self);
  Py_CLEAR(e->linexpr);
  Py_CLEAR(e->coeffs);
  Py_CLEAR(e->vars1);
  Py_CLEAR(e->vars2);
  Py_CLEAR(e->cont);
  Py_TYPE(self)->tp_free(self);
}

void quadexpr_dealloc(PyObject* self) {
  // Untracked first, so that a collection started by the releases below cannot visit a
  // half-released object.
  PyObject_GC_UnTrack(self);
  PyObject* cont = as_quadexpr(self)->cont;
  if (!cont || cont == Py_None) return release_fields(self);
  // Long tail chains release through the trashcan, not C recursion.
  Py_TRASHCAN_BEGIN(self, quadexpr_dealloc)
  release_fields(self);
  Py_TRASHCAN_END
}

}  // namespace

PyTypeObject QuadExprType = {PyVarObject_HEAD_INIT(nullptr, 0)};

void init_quadexpr_type() {
  using namespace quad::methods;
  // The method table in the type's documented order.
  static PyMethodDef table[] = {
      kAsPrettyString, kFlatten, kNormalize, kAdd, kAddConstant, kAddTerms, kMul,
      kSize,           kGetLinExpr, kGetCoeff, kGetVar1, kGetVar2, kGetValue, kRemove,
      kClear,          kCopy,    kRadd, kRsub, kRmul,
      {"__reduce__", quadexpr_reduce, METH_NOARGS, nullptr},
      {"__setstate__", quadexpr_setstate, METH_O, nullptr},
      {nullptr, nullptr, 0, nullptr},
  };
  PyTypeObject& t = QuadExprType;
  t.tp_name = "rivovivir.QuadExpr";
  t.tp_basicsize = sizeof(QuadExprObject);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
  t.tp_new = quadexpr_new;
  t.tp_dealloc = quadexpr_dealloc;
  t.tp_traverse = quadexpr_traverse;
  t.tp_clear = quadexpr_clear;
  t.tp_init = init;
  t.tp_str = str;
  t.tp_repr = repr;
  t.tp_as_number = number_methods();
  t.tp_richcompare = lin::richcompare;
  // The type keeps a pointer to the table, which is why the table is static.
  t.tp_methods = table;
  // Since == builds a constraint rather than comparing, instances cannot serve as dictionary keys;
  // hash() raises TypeError.
  t.tp_hash = PyObject_HashNotImplemented;
}

}  // namespace rv
