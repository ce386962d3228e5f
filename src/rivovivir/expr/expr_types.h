// The two native expression types, LinExpr and QuadExpr: fixed fields, no
// instance dictionary (subclasses get one), cyclic garbage collection.
#pragma once

#include "module/api.h"

namespace rv {

struct TermBlockObject;

// The own terms of a LinExpr are either its two lists (_coeffs, _vars) or,
// for expressions made by the operators and the common constructors, held
// natively in a shared term block (expr/term_block.h) until something
// needs the lists. Code outside the type's hot paths reads and writes the
// lists through lin::coeffs_field and lin::vars_field, which make them
// first; the hot paths read either form.
struct LinExprObject {
  PyObject_HEAD
  double constant;          // _constant
  PyObject* coeff_list;     // _coeffs: list or None; null while the terms are native
  PyObject* var_list;       // _vars: list of Var or None; null while native
  PyObject* cont;           // _continue: older partial sum (LinExpr) or None
  TermBlockObject* block;   // native: the own terms are block[0, nterms); null for none
  Py_ssize_t nterms;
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

inline bool is_native(const LinExprObject* e) { return !e->coeff_list; }

namespace lin {
// Turns native terms into the two lists (nothing for an expression that
// has them). Throws PythonError.
void make_lists(LinExprObject* e);
// The list fields, to read or to replace; the lists are made first.
inline PyObject*& coeffs_field(LinExprObject* e) {
  if (!e->coeff_list) make_lists(e);
  return e->coeff_list;
}
inline PyObject*& vars_field(LinExprObject* e) {
  if (!e->coeff_list) make_lists(e);
  return e->var_list;
}
}  // namespace lin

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
