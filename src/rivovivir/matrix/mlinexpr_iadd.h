// The in-place addition of MLinExpr, for the other operators of the class.
#pragma once

#include "module/api.h"

namespace rv {

// self += other: self, or NotImplemented for an operand of no known kind.
py::object iadd(PyObject* self, PyObject* other);

// The branches, each on a self in the layout its name gives.
void iadd_full_scalar(PyObject* self, PyObject* other);
void iadd_full_ndarray(PyObject* self, PyObject* other);
void iadd_full_mlinexpr(PyObject* self, PyObject* other);
void iadd_compact_var(PyObject* self, PyObject* var);
void iadd_compact_linexpr(PyObject* self, PyObject* le);
void iadd_compact_mlinexpr(PyObject* self, PyObject* other);
void iadd_compact_mlinexpr_compact(PyObject* self, PyObject* other);

// numpy.broadcast_to(operand, shape): numpy's ValueError for an operand
// that does not fit the shape without growing it.
py::object broadcast_into(PyObject* operand, PyObject* shape);

}  // namespace rv
