// Shapes of the matrix operations, and the scalar test they share.
#pragma once

#include "module/api.h"

#include <vector>

namespace rv {

// The value converts to a double as float() converts it. A numpy array
// counts when it has exactly one element whose value converts (read
// through item(), never through float() of the array itself). Never raises.
bool is_matrix_scalar(PyObject* value);

// The op_axes entry of a reduction over `axis` (None, an axis or a tuple of
// axes) for an operand of `ndim` dimensions: -1 for each summed axis, the
// kept axes numbered 0, 1, ... in order. The interpreter's IndexError for
// an axis out of range, TypeError for one that is no integer. New list.
py::object axes_list(PyObject* axis, PyObject* ndim);

// The shape of left @ right for operands of one or two dimensions, or None
// when they do not fit; with `do_raise`, ValueError naming the misfit.
py::object matmul_shape(PyObject* left, PyObject* right, bool do_raise);

// numpy's broadcast shape of the given shapes (tuples, or ints for one
// dimension), found without allocating cells; numpy's ValueError when they
// do not broadcast.
py::object broadcast_shapes(PyObject* const* shapes, Py_ssize_t n);

}  // namespace rv
