// The two native expression types, LinExpr and QuadExpr: fixed fields, no
// instance dictionary (subclasses get one), cyclic garbage collection.
#pragma once

#include "module/api.h"

namespace rv {

struct LinExprObject {
  PyObject_HEAD
  double constant;     // _constant
  PyObject* coeffs;    // _coeffs: list or None
  PyObject* vars;      // _vars: list of Var or None
  PyObject* cont;      // _continue: older partial sum (LinExpr) or None
};

struct QuadExprObject {
  PyObject_HEAD
  PyObject* linexpr;   // __linexpr: LinExpr or None
  PyObject* coeffs;    // _coeffs
  PyObject* vars1;     // _vars1
  PyObject* vars2;     // _vars2
  PyObject* cont;      // _continue: QuadExpr or None
};

extern PyTypeObject LinExprType;
extern PyTypeObject QuadExprType;

inline bool is_linexpr(PyObject* o) { return PyObject_TypeCheck(o, &LinExprType); }
inline bool is_quadexpr(PyObject* o) { return PyObject_TypeCheck(o, &QuadExprType); }
inline LinExprObject* as_linexpr(PyObject* o) { return reinterpret_cast<LinExprObject*>(o); }
inline QuadExprObject* as_quadexpr(PyObject* o) { return reinterpret_cast<QuadExprObject*>(o); }

// Type tables, filled by the units that define each type.
void init_linexpr_type();
void init_quadexpr_type();

// Pickling: __reduce__ and __setstate__ of both types.
PyObject* linexpr_reduce(PyObject* self, PyObject*);
PyObject* linexpr_setstate(PyObject* self, PyObject* state);
PyObject* quadexpr_reduce(PyObject* self, PyObject*);
PyObject* quadexpr_setstate(PyObject* self, PyObject* state);

// Readies both types, binds them in the module and installs their pickling
// methods (start-up step). Throws PythonError.
void ready_expression_types(PyObject* module);

}  // namespace rv
