// Structural checks of sparse matrices given by users.
#include "matrix/sparse_structure.h"

#include <string>
#include <vector>

#include "matrix/mlinexpr_support.h"
#include "matrix/ndarray.h"

namespace rv {
namespace {

py::object attr(PyObject* o, const char* name) { return checked(PyObject_GetAttrString(o, name)); }

[[noreturn]] void refuse(const char* what) {
  raise_format(PyExc_ValueError, "The sparse matrix is malformed: %s", what);
}

Py_ssize_t length(PyObject* o) {
  Py_ssize_t n = PyObject_Length(o);
  if (n < 0) throw PythonError{};
  return n;
}

Py_ssize_t entries(PyObject* A) { return length(attr(A, "data").ptr()); }

std::vector<Py_ssize_t> shape_attr(PyObject* o) { return extents_of(attr(o, "shape").ptr()); }

void check_indices(const IndexArray& indices, Py_ssize_t count, Py_ssize_t bound, const char* what) {
  // One unsigned comparison per entry (a negative index wraps above any
  // bound), folded without a branch so that the loop runs in vector steps.
  if (count > 0 && bound <= 0) refuse(what);
  bool outside = indices.with_entries([&](auto* p) {
    const unsigned long long limit = static_cast<unsigned long long>(bound);
    bool any = false;
    for (Py_ssize_t k = 0; k < count; ++k)
      any |= static_cast<unsigned long long>(static_cast<long long>(p[k])) >= limit;
    return any;
  });
  if (outside) refuse(what);
}

// csr (rows compressed), csc (columns compressed) or bsr (rows of blocks
// compressed): `major` pointers' spans, each entry an index below `minor`.
void check_compressed(PyObject* A, Py_ssize_t major, Py_ssize_t minor, const char* index_text) {
  IndexArray indptr(attr(A, "indptr").ptr());
  IndexArray indices(attr(A, "indices").ptr());
  Py_ssize_t values = entries(A);
  if (indptr.size() != major + 1) refuse("its index pointer array does not fit its shape");
  bool ordered = indptr[0] == 0 && indptr.with_entries([&](auto* p) {
    bool descends = false;
    for (Py_ssize_t i = 0; i < major; ++i) descends |= p[i] > p[i + 1];
    return !descends;
  });
  if (!ordered || indptr[major] > indices.size() || indptr[major] > values)
    refuse("its index pointers are out of order or beyond its entries");
  check_indices(indices, indptr[major], minor, index_text);
}

// One coordinate array per axis (row and col for a matrix), one entry per
// stored value, each inside its axis.
void check_coordinates(PyObject* A, const std::vector<Py_ssize_t>& shape) {
  Py_ssize_t values = entries(A);
  std::vector<py::object> coords;
  if (PyObject_HasAttrString(A, "coords")) {
    py::object all = attr(A, "coords");
    if (length(all.ptr()) != static_cast<Py_ssize_t>(shape.size()))
      refuse("it has not one coordinate array per axis");
    for (size_t axis = 0; axis < shape.size(); ++axis)
      coords.push_back(checked(PySequence_GetItem(all.ptr(), static_cast<Py_ssize_t>(axis))));
  } else {
    if (shape.size() != 2) refuse("it has not one coordinate array per axis");
    coords.push_back(attr(A, "row"));
    coords.push_back(attr(A, "col"));
  }
  for (size_t axis = 0; axis < shape.size(); ++axis) {
    IndexArray index(coords[axis].ptr());
    if (index.size() != values) refuse("its coordinate arrays differ in length");
    check_indices(index, values, shape[axis],
                  axis == 0 ? "a row index is out of range"
                            : (axis == 1 ? "a column index is out of range" : "an index is out of range"));
  }
}

// A block-row matrix: blocks of blocksize tiling the shape, one block of
// data per stored index.
void check_blocks(PyObject* A, const std::vector<Py_ssize_t>& shape) {
  std::vector<Py_ssize_t> data_shape = shape_attr(attr(A, "data").ptr());
  if (shape.size() != 2 || data_shape.size() != 3 || data_shape[1] <= 0 || data_shape[2] <= 0 ||
      shape[0] % data_shape[1] != 0 || shape[1] % data_shape[2] != 0)
    refuse("its blocks do not tile its shape");
  check_compressed(A, shape[0] / data_shape[1], shape[1] / data_shape[2], "a block column index is out of range");
}

// A list-of-lists matrix: one list of columns and one of values per row,
// alike in length.
void check_lists(PyObject* A, const std::vector<Py_ssize_t>& shape) {
  py::object rows = attr(A, "rows");
  py::object data = attr(A, "data");
  if (shape.size() != 2 || shape_attr(rows.ptr()).size() != 1 || length(rows.ptr()) != shape[0] ||
      length(data.ptr()) != shape[0])
    refuse("it has not one list of entries per row");
  for (Py_ssize_t i = 0; i < shape[0]; ++i) {
    py::object row = checked(PySequence_GetItem(rows.ptr(), i));
    py::object values = checked(PySequence_GetItem(data.ptr(), i));
    py::object columns = checked(PySequence_Fast(row.ptr(), "a row of a list-of-lists matrix is not a list"));
    Py_ssize_t n = PySequence_Fast_GET_SIZE(columns.ptr());
    if (length(values.ptr()) != n) refuse("a row's columns and values differ in length");
    PyObject** items = PySequence_Fast_ITEMS(columns.ptr());
    for (Py_ssize_t k = 0; k < n; ++k) {
      Py_ssize_t c = PyNumber_AsSsize_t(items[k], nullptr);  // clamped when too large
      if (c == -1 && PyErr_Occurred()) throw PythonError{};
      if (c < 0 || c >= shape[1]) refuse("a column index is out of range");
    }
  }
}

// A diagonal matrix: one row of data per offset.
void check_diagonals(PyObject* A) {
  std::vector<Py_ssize_t> data_shape = shape_attr(attr(A, "data").ptr());
  std::vector<Py_ssize_t> offsets_shape = shape_attr(attr(A, "offsets").ptr());
  if (data_shape.size() != 2 || offsets_shape.size() != 1 || offsets_shape[0] != data_shape[0])
    refuse("it has not one row of values per diagonal");
}

}  // namespace

void check_sparse_structure(PyObject* A) {
  py::object format_obj = attr(A, "format");
  if (!PyUnicode_Check(format_obj.ptr())) return;
  const char* text = PyUnicode_AsUTF8(format_obj.ptr());
  if (!text) throw PythonError{};
  const std::string format = text;
  std::vector<Py_ssize_t> shape = shape_attr(A);
  if (format == "coo") return check_coordinates(A, shape);
  if (format == "bsr") return check_blocks(A, shape);
  if (format == "lil") return check_lists(A, shape);
  if (format == "dia") return check_diagonals(A);
  if (format != "csr" && format != "csc") return;  // dok keeps its entries by key
  // A one-dimensional compressed array is a single compressed row.
  if (shape.size() == 1) return check_compressed(A, 1, shape[0], "an index is out of range");
  if (shape.size() != 2) refuse("its shape is not that of a matrix");
  if (format == "csr") check_compressed(A, shape[0], shape[1], "a column index is out of range");
  if (format == "csc") check_compressed(A, shape[1], shape[0], "a row index is out of range");
}

void refuse_malformed_sparse(PyObject* o, const char* unless_format) {
  if (unless_format && PyObject_HasAttrString(o, "format")) {
    py::object format = attr(o, "format");
    if (PyUnicode_Check(format.ptr()) && PyUnicode_CompareWithASCIIString(format.ptr(), unless_format) == 0)
      return;
  }
  (void)is_sparse(o);
}

}  // namespace rv
