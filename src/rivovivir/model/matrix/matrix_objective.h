// The matrix objective, which setObjective also reaches for compact matrix
// expressions.
#pragma once

#include "module/api.h"

namespace rv {

// Model.setMObjective(Q, c, constant, xQ_L, xQ_R, xc, sense): the whole
// objective replaced in one library call.
void set_matrix_objective(PyObject* model, PyObject* Q, PyObject* c, PyObject* constant, PyObject* xQ_L,
                          PyObject* xQ_R, PyObject* xc, PyObject* sense);

// The linear part of a matrix expression's single cell as setMObjective
// takes it: coefficients c (a float64 vector) over the variables xc (an
// MVar), both None without variables, and the cell's constant.
struct CellLinear {
  py::object c, xc;
  double constant = 0.0;
};
// From an MLinExpr of one cell in either layout. A full layout's cell is
// normalised first: the cell itself (`in_place`) or a copy of it.
CellLinear cell_linear(PyObject* ndle, bool in_place);

// A compact matrix expression as the arguments of setMObjective: its
// quadratic triple (None without quadratic part) and its linear part.
struct MatrixObjective {
  py::object xL, Q, xR;
  CellLinear linear;
};
// `quadratic`: an MQuadExpr, else an MLinExpr.
MatrixObjective compact_objective(PyObject* expr, bool quadratic);

}  // namespace rv
