// The members MConstr and MQConstr share, written once for both: each
// class unit binds them with its own kind.
#pragma once

#include "matrix/handle_array.h"

namespace rv {

struct ConstrArrayKind {
  const ArrayKind& array;
  const char* count_attr;  // "NumConstrs", "NumQConstrs"
  const char* text_head;   // "MConstr ", "MQConstr "
};

extern const ConstrArrayKind kMConstrArray;
extern const ConstrArrayKind kMQConstrArray;

// __init__: the array is kept as given (not copied); _cmodel from its
// first cell.
void constr_array_init(PyObject* self, const ConstrArrayKind& kind, PyObject* arr);

py::object constr_array_repr(PyObject* self, const ConstrArrayKind& kind);

// __getitem__: always a handle of the module's class, a 0-d one for a
// single cell; basic indexing shares the parent's array.
py::object constr_array_getitem(PyObject* self, const ConstrArrayKind& kind, PyObject* index);

// The library's count of the kind now; None for a handle without a live
// model. A count the library refuses is 0, or, with `must_read`, its
// failure raised as AttributeError.
py::object constr_array_count(PyObject* self, const ConstrArrayKind& kind, bool must_read = false);

// cls(numpy.array(constrlist, dtype=<cell class>)).
py::object constr_array_fromlist(PyObject* cls, const ConstrArrayKind& kind, PyObject* list);

// An attribute or method result of the cell array: item(), tolist(), shape,
// size, ndim.
py::object cell_array_attr(PyObject* self, const ConstrArrayKind& kind, PyObject* name);
py::object cell_array_call(PyObject* self, const ConstrArrayKind& kind, PyObject* name);

}  // namespace rv
