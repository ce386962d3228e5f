// The LinExpr type object: allocation, release, garbage collection, and
// the slots and methods assembled from the units that implement them.
#include "expr/expr_support.h"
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
  e->coeff_list = Py_NewRef(Py_None);
  e->var_list = Py_NewRef(Py_None);
  e->cont = Py_NewRef(Py_None);
  e->block = nullptr;
  e->nterms = 0;
  return self;
}

int linexpr_traverse(PyObject* self, visitproc visit, void* arg) {
  LinExprObject* e = as_linexpr(self);
  Py_VISIT(e->coeff_list);
  Py_VISIT(e->var_list);
  Py_VISIT(e->cont);
  Py_VISIT(reinterpret_cast<PyObject*>(e->block));
  return 0;
}

int linexpr_clear(PyObject* self) {
  LinExprObject* e = as_linexpr(self);
  Py_CLEAR(e->coeff_list);
  Py_CLEAR(e->var_list);
  Py_CLEAR(e->cont);
  e->nterms = 0;
  Py_CLEAR(e->block);
  e->coeff_list = Py_NewRef(Py_None);
  e->var_list = Py_NewRef(Py_None);
  e->cont = Py_NewRef(Py_None);
  return 0;
}

void release_fields(PyObject* self) {
  LinExprObject* e = as_linexpr(self);
  Py_CLEAR(e->coeff_list);
  Py_CLEAR(e->var_list);
  Py_CLEAR(e->cont);
  e->nterms = 0;
  Py_CLEAR(e->block);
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

// LinExpr(...) without the argument tuple of the generic type call. Calls
// with keywords or too many arguments take the generic route (new, then
// __init__), which gives the constructor's own errors. The field is never
// inherited, so subclasses are always made by the generic call.
PyObject* linexpr_vectorcall(PyObject* type, PyObject* const* args, size_t nargsf,
                             PyObject* kwnames) {
  Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  PyTypeObject* t = reinterpret_cast<PyTypeObject*>(type);
  if (!kwnames && nargs <= 2) {
    return guarded([&] {
      if (nargs == 0) return lin::empty();  // the zero form of the default 0.0
      py::object self = checked(linexpr_new(t, nullptr, nullptr));
      lin::own::construct(self.ptr(), args[0], nargs == 2 ? args[1] : Py_None);
      return self;
    });
  }
  Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  py::object tuple = py::reinterpret_steal<py::object>(PyTuple_New(nargs));
  py::object kwds = py::reinterpret_steal<py::object>(nkw ? PyDict_New() : Py_NewRef(Py_None));
  if (!tuple || !kwds) return nullptr;
  for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(tuple.ptr(), i, Py_NewRef(args[i]));
  for (Py_ssize_t i = 0; i < nkw; ++i)
    if (PyDict_SetItem(kwds.ptr(), PyTuple_GET_ITEM(kwnames, i), args[nargs + i]) < 0)
      return nullptr;
  PyObject* kw = nkw ? kwds.ptr() : nullptr;
  PyObject* self = t->tp_new(t, tuple.ptr(), kw);
  if (self && t->tp_init(self, tuple.ptr(), kw) < 0) Py_CLEAR(self);
  return self;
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
  t.tp_vectorcall = linexpr_vectorcall;
  t.tp_str = str;
  t.tp_repr = repr;
  t.tp_as_number = number_methods();
  t.tp_richcompare = lin::richcompare;
  t.tp_methods = table;
  t.tp_hash = PyObject_HashNotImplemented;
}

}  // namespace rv
