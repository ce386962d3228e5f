// What the three array handles (MVar, MConstr, MQConstr) share: their cell
// array and model, the index arrays read from the cells, the text-form
// marks, dir() and the attribute sugar.
#pragma once

#include "elements/handle_kinds.h"

#include <memory>
#include <vector>

namespace rv {

struct ArrayKind {
  ElementKind element;     // kind of the cells: Var, Constr or QConstr
  const char* array_field; // "_vararr", "_constrarr", "_qconstrarr"
  const char* type_name;   // "MVar", "MConstr", "MQConstr"
  // Start of the wrong-kind message of getAttr and setAttr.
  const char* wrong_kind;
};

extern const ArrayKind kMVarKind;
extern const ArrayKind kMConstrKind;
extern const ArrayKind kMQConstrKind;

// The cell array of a handle, read without attribute sugar (AttributeError
// when it has none).
py::object cell_array(PyObject* self, const ArrayKind& kind);
// The handle's _cmodel, read without attribute sugar.
py::object array_model(PyObject* self);

// The model of the first cell in row-major order (its _cmodel); None for an
// array without cells.
py::object first_cell_model(PyObject* arr);

// The stored position field of every cell, in row-major order. A value
// that does not fit the library's 32-bit indices is refused
// (OverflowError), never wrapped. Large arrays remember what they read
// while no handle's position changes (position_cache.cpp).
using Positions = std::shared_ptr<const std::vector<int>>;
Positions stored_positions(PyObject* arr, ElementKind k);
// The same for a library call on the model `cmodel`: a cell of another
// model is refused with PelmoraError(PMR.ERROR_NOT_IN_MODEL, "Variable not
// in model" or "Constraint not in model"), since its position would name
// another element of that model.
Positions positions_in_model(PyObject* arr, ElementKind k, PyObject* cmodel);

// A new int32 array of the cell array's shape and memory order holding the
// stored position field of each cell.
py::object position_array(PyObject* arr, ElementKind k);

// The marks of a text form over stored positions: some position awaits an
// update (-1, or at or beyond `count` when count >= 0); some is removed or
// has its removal pending (-2 or less).
struct PositionMarks {
  bool awaiting = false;
  bool removed = false;
};
PositionMarks position_marks(const std::vector<int>& positions, long count);

// "<prefix>" + str(shape), the head of the text forms.
py::object shape_text(const char* prefix, PyObject* arr);

// __dir__: class names, instance fields and the library's attribute names
// of the cells' kind.
py::object array_dir(PyObject* self, const ArrayKind& kind);

// __getattr__ (a name ordinary lookup did not find: the attribute array,
// through getAttr; names of the form __x__ never reach the library) and
// __setattr__ (names beginning with "_" into the instance dictionary, all
// others through setAttr).
py::object array_getattr(PyObject* self, const ArrayKind& kind, PyObject* name);
void array_setattr(PyObject* self, PyObject* name, PyObject* value);

}  // namespace rv
