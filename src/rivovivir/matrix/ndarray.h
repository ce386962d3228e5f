// numpy as the matrix classes use it: imported at the call, reached through
// Python-level calls, the array interface and the buffer protocol only
// (nothing here is compiled against numpy's headers).
#pragma once

#include "module/api.h"

#include <vector>

namespace rv {

// The numpy module, imported now (a dictionary lookup once it is loaded).
py::object numpy_module();

// The module of that name when some code has imported it (once an import
// of it under way on another thread has ended), else null. New reference.
py::object loaded_module(PyObject* name);

// isinstance(o, numpy.ndarray). Answers false without importing numpy when
// no code has imported it yet: nothing can be an array then.
bool is_ndarray(PyObject* o);

// The shape of an array as a vector of extents.
std::vector<Py_ssize_t> shape_of(PyObject* arr);
// The extents of a shape given as a sequence of ints.
std::vector<Py_ssize_t> extents_of(PyObject* shape);

// Calls fn(offset) with the byte offset of every cell of an array of the
// given extents and strides, in row-major order of the cells whatever the
// memory order.
template <class Fn>
void for_each_offset(const std::vector<Py_ssize_t>& shape, const std::vector<Py_ssize_t>& strides,
                     Fn&& fn) {
  Py_ssize_t size = 1;
  for (Py_ssize_t d : shape) size *= d;
  if (size == 0) return;
  const size_t nd = shape.size();
  std::vector<Py_ssize_t> index(nd, 0);
  Py_ssize_t offset = 0;
  for (Py_ssize_t k = 0; k < size; ++k) {
    fn(offset);
    for (size_t d = nd; d-- > 0;) {
      if (++index[d] < shape[d]) {
        offset += strides[d];
        break;
      }
      offset -= strides[d] * (shape[d] - 1);
      index[d] = 0;
    }
  }
}

// The cells of an array in row-major order, read in place from the array's
// memory (its array interface). An array of another dtype is converted to
// dtype object first. The array is held for the life of this object.
class ObjectCells {
 public:
  explicit ObjectCells(PyObject* arr);
  Py_ssize_t size() const { return size_; }
  // Calls fn(cell) for every cell in row-major order; the cell is a
  // borrowed reference held alive for the duration of the call.
  template <class Fn>
  void for_each(Fn&& fn) const {
    for_each_offset(shape_, strides_, [&](Py_ssize_t offset) {
      PyObject* cell = at(offset);
      py::object held = py::reinterpret_borrow<py::object>(cell);
      fn(cell);
    });
  }
  // The first cell in row-major order (the array must not be empty).
  py::object first() const;
  // Every cell in row-major order. Borrowed: valid while no Python code
  // runs.
  std::vector<PyObject*> collect() const;
  // Extents and byte strides of the array, and the cell at a byte offset
  // (borrowed, as collect()).
  const std::vector<Py_ssize_t>& shape() const { return shape_; }
  const std::vector<Py_ssize_t>& strides() const { return strides_; }
  // The cells lie in row-major order, one after the other, from data().
  bool contiguous() const { return contiguous_; }
  const char* data() const { return data_; }
  // The array was not of dtype object: its cells are new objects made for
  // this reading.
  bool converted() const { return converted_; }
  PyObject* at(Py_ssize_t offset) const {
    PyObject* cell = *reinterpret_cast<PyObject* const*>(data_ + offset);
    return cell ? cell : Py_None;  // numpy reads an unset cell as None
  }

 private:
  py::object arr_;
  const char* data_ = nullptr;
  std::vector<Py_ssize_t> shape_, strides_;
  Py_ssize_t size_ = 0;
  bool contiguous_ = false;
  bool converted_ = false;
};

// Writable memory of a numeric array (int32, float64) as the buffer
// protocol exports it, with its strides: cells are visited in row-major
// order whatever the memory order.
class NumericBuffer {
 public:
  explicit NumericBuffer(PyObject* arr);
  ~NumericBuffer();
  NumericBuffer(const NumericBuffer&) = delete;
  NumericBuffer& operator=(const NumericBuffer&) = delete;
  char* data() const { return static_cast<char*>(view_.buf); }
  bool contiguous() const { return contiguous_; }
  template <class Fn>
  void for_each(Fn&& fn) const {
    for_each_offset(shape_, strides_, fn);
  }

 private:
  Py_buffer view_;
  std::vector<Py_ssize_t> shape_, strides_;
  bool contiguous_ = false;
};

// numpy.empty(shape, dtype=<dtype>): C order. New reference.
py::object empty_array(PyObject* shape, const char* dtype);

}  // namespace rv
