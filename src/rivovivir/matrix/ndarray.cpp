/*
 * Gives the matrix code access to numpy arrays without numpy's headers. Object arrays are read
 * through the address, shape and strides of their array interface, numeric ones are written
 * through the buffer protocol, and both are walked in row-major order by byte offsets. The objects
 * that do this hold the array or its buffer for as long as they live, so they must outlive the
 * pointers taken from them.
 */
#include "matrix/ndarray.h"

namespace rv {

namespace {

std::vector<Py_ssize_t> extents(PyObject* seq) {
  py::object fast = checked(PySequence_Fast(seq, "an array shape must be a sequence"));
  Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
  std::vector<Py_ssize_t> out(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // Any integer numpy takes as an extent (numpy's own integers too).
    out[i] = PyNumber_AsSsize_t(PySequence_Fast_GET_ITEM(fast.ptr(), i), PyExc_OverflowError);
    // -1 is both a possible value and the error mark, so only a pending exception tells them
    // apart. An integer too large for Py_ssize_t raises an OverflowError.
    if (out[i] == -1 && PyErr_Occurred()) throw PythonError{};
  }
  return out;
}

// Strides of a C-ordered array of the given extents and cell size.
std::vector<Py_ssize_t> c_strides(const std::vector<Py_ssize_t>& shape, Py_ssize_t itemsize) {
  // Works from the last axis to the first: extents (2, 3) with cells of 8 bytes give strides (24,
  // 8). An extent of 0 counts as 1, which keeps the strides of the axes before it from becoming 0.
  std::vector<Py_ssize_t> strides(shape.size());
  Py_ssize_t step = itemsize;
  for (size_t d = shape.size(); d-- > 0;) {
    strides[d] = step;
    step *= shape[d] > 0 ? shape[d] : 1;
  }
  return strides;
}

}  // namespace

py::object numpy_module() { return checked(PyImport_ImportModule("numpy")); }

py::object loaded_module(PyObject* name) {
  // Not sys.modules itself: its entry may be a module that another thread
  // is still initialising. PyImport_GetModule waits for that import to end,
  // as an import statement does.
  PyObject* module = PyImport_GetModule(name);
  // Null without an exception just means that the module is not loaded, and is passed on as a null
  // object.
  if (!module && PyErr_Occurred()) throw PythonError{};
  return py::reinterpret_steal<py::object>(module);
}

bool is_ndarray(PyObject* o) {
  py::object np = loaded_module(RV_STR("numpy"));
  if (!np) return false;
  py::object ndarray = checked(PyObject_GetAttr(np.ptr(), RV_STR("ndarray")));
  int r = PyObject_IsInstance(o, ndarray.ptr());
  check(r);
  return r == 1;
}

std::vector<Py_ssize_t> extents_of(PyObject* shape) { return extents(shape); }

std::vector<Py_ssize_t> shape_of(PyObject* arr) {
  py::object shape = checked(PyObject_GetAttr(arr, RV_STR("shape")));
  return extents(shape.ptr());
}

ObjectCells::ObjectCells(PyObject* arr) {
  arr_ = py::reinterpret_borrow<py::object>(arr);
  py::object iface = checked(PyObject_GetAttr(arr, RV_STR("__array_interface__")));
  py::object typestr = checked(PyObject_GetItem(iface.ptr(), RV_STR("typestr")));
  // "|O" is how the array interface spells dtype object; other cells are not object pointers and
  // must be converted first.
  int r = PyObject_RichCompareBool(typestr.ptr(), RV_STR("|O"), Py_EQ);
  check(r);
  if (!r) {
    converted_ = true;
    py::object object_type = py::reinterpret_borrow<py::object>(
        reinterpret_cast<PyObject*>(&PyBaseObject_Type));
    arr_ = checked(PyObject_CallMethodOneArg(arr, RV_STR("astype"), object_type.ptr()));
    // The interface has to be read again, since the first one describes the memory of the array
    // before conversion.
    iface = checked(PyObject_GetAttr(arr_.ptr(), RV_STR("__array_interface__")));
  }
  py::object data = checked(PyObject_GetItem(iface.ptr(), RV_STR("data")));
  // The data entry is a pair of the address and a read-only flag.
  py::object address = checked(PySequence_GetItem(data.ptr(), 0));
  data_ = static_cast<const char*>(PyLong_AsVoidPtr(address.ptr()));
  if (!data_ && PyErr_Occurred()) throw PythonError{};
  py::object shape = checked(PyObject_GetItem(iface.ptr(), RV_STR("shape")));
  shape_ = extents(shape.ptr());
  py::object strides = checked(PyObject_GetItem(iface.ptr(), RV_STR("strides")));
  std::vector<Py_ssize_t> dense = c_strides(shape_, sizeof(PyObject*));
  // The interface gives None for strides when the array is C-contiguous, so the computed ones
  // stand in.
  strides_ = strides.is_none() ? dense : extents(strides.ptr());
  // Starting from 1 gives a 0-D array its single cell; one extent of 0 makes the size 0.
  size_ = 1;
  for (Py_ssize_t d : shape_) size_ *= d;
  // Strides (24, 8) for a shape of (2, 3) count as contiguous; a column-major array with strides
  // (8, 16) does not.
  contiguous_ = strides_ == dense;
}

py::object ObjectCells::first() const {
  // Row-major order starts at the cell of index (0, ..., 0), at offset 0.
  return py::reinterpret_borrow<py::object>(at(0));
}

std::vector<PyObject*> ObjectCells::collect() const {
  std::vector<PyObject*> cells;
  cells.reserve(static_cast<size_t>(size_));
  for_each_offset(shape_, strides_, [&](Py_ssize_t offset) { cells.push_back(at(offset)); });
  return cells;
}

NumericBuffer::NumericBuffer(PyObject* arr) {
  // Asking for PyBUF_STRIDES makes the exporter fill in shape and strides, and PyBUF_WRITABLE
  // makes a read-only array fail here. No format is requested, so the caller must know the cell
  // type.
  check(PyObject_GetBuffer(arr, &view_, PyBUF_WRITABLE | PyBUF_STRIDES));
  shape_.assign(view_.shape, view_.shape + view_.ndim);
  strides_.assign(view_.strides, view_.strides + view_.ndim);
  contiguous_ = PyBuffer_IsContiguous(&view_, 'C');
}

// Ends the export taken in the constructor; copying is disabled so that this happens once.
NumericBuffer::~NumericBuffer() { PyBuffer_Release(&view_); }

// The cells are uninitialised: the caller must write each one before it is read.
py::object empty_array(PyObject* shape, const char* dtype) {
  py::object np = numpy_module();
  py::object empty = checked(PyObject_GetAttr(np.ptr(), RV_STR("empty")));
  py::object type = checked(PyUnicode_FromString(dtype));
  return checked(PyObject_CallFunctionObjArgs(empty.ptr(), shape, type.ptr(), nullptr));
}

}  // namespace rv
