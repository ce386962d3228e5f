// The term arrays of a matrix objective or quadratic constraint,
// xQ_L' Q xQ_R + c' xc: the linear terms from a coefficient vector and a
// variable vector, the quadratic terms from a matrix in coordinate form
// and two variable vectors, each mapped to library columns.
#pragma once

#include "model/building/row_terms.h"

namespace rv {

// c' xc, or no terms when c is None: c must be one-dimensional
// (PelmoraError -1 "'c' argument must be a 1-D array") with one entry per
// variable of xc (-1 "Incompatible 'c' argument length"); xc as
// Model._createX takes it. The terms pass through the library's clean-up.
LinearTerms matrix_linear_terms(PyObject* model, PyObject* c, PyObject* xc);

// xQ_L' Q xQ_R, or no terms when Q is None: Q's shape must match the two
// vectors (-1 "Q and x dimensions do not match"). One term per stored
// entry of Q, in the order of its coordinate form; `increasing` tells
// whether the columns of both vectors strictly increase (only known, and
// only needed, when Q has stored entries).
struct MatrixQuadratic {
  QuadraticTerms terms;
  bool increasing = true;
};
MatrixQuadratic matrix_quadratic_terms(PyObject* model, PyObject* Q, PyObject* xL, PyObject* xR);

// A number or a one-dimensional array of numbers as the doubles it holds,
// read item by item unless it is a numeric numpy array.
std::vector<double> vector_values(PyObject* c, Py_ssize_t n);

}  // namespace rv
