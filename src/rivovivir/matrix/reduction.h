// The walk of numpy's reducing iterator over an object array and the
// array of its sums: the input cells in their memory order (axes by
// decreasing stride), each met with the output cell that its kept axes
// select.
#pragma once

#include "matrix/ndarray.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace rv {

// The axes of a sum over `axis` (None, an axis or a tuple of axes) of an
// array: the iterator's axis list (-1 for each summed axis), the same as
// numbers, and the shape of the result. An axis out of range is refused
// with PelmoraError(-1, "Invalid axis specifications: <axis>").
struct SumAxes {
  py::object list;
  std::vector<long> map;
  py::object result_shape;
};
SumAxes sum_axes(PyObject* axis, PyObject* arr);

// `axes` holds, for every axis of the input, the output axis it maps to,
// or -1 for an axis summed over. Calls fn(out_cell, in_cell), both
// borrowed.
template <class Fn>
void reduce_cells(const ObjectCells& in, const ObjectCells& out, const std::vector<long>& axes,
                  Fn&& fn) {
  const size_t nd = axes.size();
  std::vector<Py_ssize_t> in_strides = in.strides(), out_strides(nd, 0);
  for (size_t d = 0; d < nd; ++d)
    if (axes[d] >= 0) out_strides[d] = out.strides()[static_cast<size_t>(axes[d])];
  std::vector<size_t> order(nd);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t p, size_t q) {
    return std::llabs(in_strides[p]) > std::llabs(in_strides[q]);
  });
  std::vector<Py_ssize_t> shape(nd), s_in(nd), s_out(nd), index(nd, 0);
  for (size_t k = 0; k < nd; ++k) {
    shape[k] = in.shape()[order[k]];
    s_in[k] = in_strides[order[k]];
    s_out[k] = out_strides[order[k]];
  }
  Py_ssize_t at_in = 0, at_out = 0;
  for (Py_ssize_t n = 0; n < in.size(); ++n) {
    fn(out.at(at_out), in.at(at_in));
    for (size_t d = nd; d-- > 0;) {
      if (++index[d] < shape[d]) {
        at_in += s_in[d];
        at_out += s_out[d];
        break;
      }
      at_in -= s_in[d] * (shape[d] - 1);
      at_out -= s_out[d] * (shape[d] - 1);
      index[d] = 0;
    }
  }
}

}  // namespace rv
