/*
 * Reads and writes one attribute for all elements of an array of handles through list calls to the
 * library. Both directions take the cell array, check the attribute's metadata against the element
 * kind and turn the cells into library positions before any value is transferred. Numeric reads
 * land directly in the result's memory, while other types pass through a list and a reshape.
 * Double writes from numeric arrays or scalars use a native vector; the remaining writes build a
 * Python list for attr_set_list.
 */
#include "matrix/attr_arrays.h"

#include "core/extern.h"
#include "elements/attr_values.h"
#include "elements/attrutil.h"
#include "expr/expr_support.h"
#include "matrix/ndarray.h"
#include "matrix/shapes.h"

#include <climits>
#include <cmath>
#include <vector>

namespace rv {

namespace {

// The first three tuple items must be type, owner and settable, in that order. A value of -1
// counts as a failure only when an error is pending.
AttrInfo attribute_info(PyObject* self, PyObject* attrname) {
  py::object info = attr_info_tuple(self, attrname);
  AttrInfo out{};
  int* fields[] = {&out.type, &out.owner, &out.settable};
  for (int i = 0; i < 3; ++i) {
    long v = PyLong_AsLong(PyTuple_GET_ITEM(info.ptr(), i));
    if (v == -1 && PyErr_Occurred()) throw PythonError{};
    *fields[i] = static_cast<int>(v);
  }
  return out;
}

// The metadata of an attribute of the handle's element kind.
AttrInfo element_attribute(PyObject* self, const ArrayKind& kind, PyObject* attrname) {
  AttrInfo info = attribute_info(self, attrname);
  // The kind's wrong_kind text is the message up to the opening quote; the name and closing quote
  // are added here.
  if (info.owner != static_cast<int>(kind.element))
    raise_format(PyExc_AttributeError, "%s%U'", kind.wrong_kind, attrname);
  return info;
}

// The positions that go to the library with the model of `self`: a freed
// model is refused first (its handles no longer name it), then every cell
// of another model.
Positions library_positions(PyObject* self, PyObject* cells, const ArrayKind& kind, PyObject* cmodel) {
  owner_model(self);
  return positions_in_model(cells, kind.element, cmodel);
}

int list_length(const std::vector<int>& positions) {
  // The library takes the count as an int, so a larger size would be changed by the cast.
  if (positions.size() > static_cast<size_t>(INT_MAX))
    raise(PyExc_OverflowError, "too many elements for one attribute call");
  return static_cast<int>(positions.size());
}

// The read mapping of DoubleReader over values read in place. Values at or
// beyond the infinity are rare: a read-only scan finds the first one, and
// only from there is each value mapped.
void map_read_doubles(double* values, int len) {
  DoubleReader reader;
  const double infinity = reader.infinity;
  int i = 0;
  // With ten values and an infinity at index 6, the first block passes, i stops at 4 and values 4
  // to 9 are mapped. A NaN fails the comparison and also ends the scan, and a tail shorter than
  // four is always mapped.
  while (i + 4 <= len && std::fabs(values[i]) < infinity && std::fabs(values[i + 1]) < infinity &&
         std::fabs(values[i + 2]) < infinity && std::fabs(values[i + 3]) < infinity)
    i += 4;
  for (; i < len; ++i) values[i] = reader.map(values[i]);
}

// Numbers straight into the memory of a new C-ordered array: doubles with
// the read mapping of infinities, ints as they come.
py::object read_numbers(PyObject* self, PyObject* shape, PyObject* attrname, int type,
                        const std::vector<int>& positions) {
  LibraryText name(attrname);
  PMRmodel* model = owner_model(self);
  bool doubles = type == PMR_TYPE_DOUBLE;
  // The dtype has to match the C type that the buffer is cast to below: float64 for double, int32
  // for int.
  py::object result = empty_array(shape, doubles ? "float64" : "int32");
  NumericBuffer buffer(result.ptr());
  int len = list_length(positions);
  int rc = doubles ? PMRgetdblattrlist(model, name.c_str(), len, positions.data(),
                                       reinterpret_cast<double*>(buffer.data()))
                   : PMRgetintattrlist(model, name.c_str(), len, positions.data(),
                                       reinterpret_cast<int*>(buffer.data()));
  if (rc) throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
  if (doubles) map_read_doubles(reinterpret_cast<double*>(buffer.data()), len);
  return result;
}

py::object reshaped(py::object arr, PyObject* shape) {
  return checked(PyObject_CallMethodOneArg(arr.ptr(), RV_STR("reshape"), shape));
}

// [value] * n.
py::object repeated(PyObject* value, Py_ssize_t n) {
  py::object one = checked(PyList_New(1));
  // PyList_SET_ITEM steals a reference, so the list is given one of its own and the caller's stays
  // intact.
  Py_INCREF(value);
  PyList_SET_ITEM(one.ptr(), 0, value);
  return checked(PySequence_Repeat(one.ptr(), n));
}

py::object float_of(PyObject* value) { return checked(PyNumber_Float(value)); }

[[noreturn]] void shape_mismatch() { raise(PyExc_AttributeError, "Shape mismatch"); }

// The values of a numeric array in row-major order as doubles, when the
// array's kind converts exactly as float() of each item would (floats,
// integers, booleans); false for any other dtype.
bool numeric_values(PyObject* arr, std::vector<double>& out) {
  py::object dtype = checked(PyObject_GetAttr(arr, RV_STR("dtype")));
  py::object kind = checked(PyObject_GetAttr(dtype.ptr(), RV_STR("kind")));
  Py_ssize_t len;
  const char* k = PyUnicode_AsUTF8AndSize(kind.ptr(), &len);
  if (!k) throw PythonError{};
  // Other kinds, such as object arrays, are left to the caller's item-by-item route.
  if (len != 1 || (k[0] != 'f' && k[0] != 'i' && k[0] != 'u' && k[0] != 'b')) return false;
  py::object np = numpy_module();
  // This yields one unbroken run of doubles even from a strided, transposed or integer array,
  // which the plain pointer copy below relies on.
  py::object flat = np.attr("ascontiguousarray")(py::handle(arr), py::arg("dtype") = "float64");
  Py_buffer view;
  check(PyObject_GetBuffer(flat.ptr(), &view, PyBUF_C_CONTIGUOUS));
  const double* values = static_cast<const double*>(view.buf);
  // view.len counts bytes: 48 bytes make 6 doubles. The copy is complete before the view is
  // released.
  out.assign(values, values + view.len / static_cast<Py_ssize_t>(sizeof(double)));
  PyBuffer_Release(&view);
  return true;
}

void write_doubles(PyObject* self, PyObject* attrname, const std::vector<int>& positions,
                   std::vector<double>& values) {
  double infinity = pmr_double(RV_STR("INFINITY"));
  // Exact infinities become the library's own constant, in place in the caller's vector; NaN and
  // finite values pass unchanged.
  for (double& v : values) {
    if (v == Py_HUGE_VAL) v = infinity;
    if (v == -Py_HUGE_VAL) v = -infinity;
  }
  LibraryText name(attrname);
  PMRmodel* model = owner_model(self);
  if (PMRsetdblattrlist(model, name.c_str(), list_length(positions), positions.data(), values.data()))
    raise_attribute_failure(self);
}

}  // namespace

py::object array_get_attr(PyObject* self, const ArrayKind& kind, PyObject* attrname) {
  py::object np = numpy_module();
  py::object cells = cell_array(self, kind);
  py::object shape = checked(PyObject_GetAttr(cells.ptr(), RV_STR("shape")));
  py::object cmodel = array_model(self);
  // This comes before the metadata lookup, so the attribute name is not checked for an array
  // without a model. The empty array fits only shapes with no elements, such as (0, 3); for others
  // reshape raises.
  if (cmodel.is_none()) {
    py::object empty = np.attr("array")(py::list());
    return reshaped(std::move(empty), shape.ptr());
  }
  AttrInfo info = element_attribute(self, kind, attrname);
  Positions positions = library_positions(self, cells.ptr(), kind, cmodel.ptr());
  if (info.type == PMR_TYPE_DOUBLE || info.type == PMR_TYPE_INT)
    return read_numbers(self, shape.ptr(), attrname, info.type, *positions);
  py::object values = attr_get_list(self, attrname, info.type, *positions);
  // Character attributes become one-character strings; the object dtype keeps the remaining values
  // as Python objects.
  const char* dtype = info.type == PMR_TYPE_CHAR ? "U1" : "object";
  py::object arr = np.attr("array")(values, py::arg("dtype") = dtype);
  return reshaped(std::move(arr), shape.ptr());
}

void array_set_attr(PyObject* self, const ArrayKind& kind, PyObject* attrname, PyObject* value) {
  py::object np = numpy_module();
  py::object cells = cell_array(self, kind);
  py::object cmodel = array_model(self);
  // Without a model the call ends here, before the name or the value is looked at.
  if (cmodel.is_none()) return;
  AttrInfo info = element_attribute(self, kind, attrname);
  if (!info.settable) raise_format(PyExc_AttributeError, "Attribute '%U' cannot be set", attrname);
  py::object shape = checked(PyObject_GetAttr(cells.ptr(), RV_STR("shape")));
  py::object size_obj = checked(PyObject_GetAttr(cells.ptr(), RV_STR("size")));
  Py_ssize_t n = PyLong_AsSsize_t(size_obj.ptr());
  if (n == -1 && PyErr_Occurred()) throw PythonError{};
  bool doubles = info.type == PMR_TYPE_DOUBLE;
  py::object flat;
  // Strings are tested first because they are iterable too, and would otherwise be split into
  // characters further down.
  if (Py_IS_TYPE(value, &PyUnicode_Type)) {
    flat = repeated(value, n);
  } else if (is_ndarray(value)) {
    py::object value_size = checked(PyObject_GetAttr(value, RV_STR("size")));
    py::object value_shape = checked(PyObject_GetAttr(value, RV_STR("shape")));
    // An array of one item fills every cell whatever its own shape, so a (1, 1) value can set a
    // (3, 4) array.
    int one = PyObject_RichCompareBool(value_size.ptr(), py::int_(1).ptr(), Py_EQ);
    check(one);
    if (one) {
      // The single item becomes a float whatever the attribute's type.
      py::object item = call_method(value, RV_STR("item"));
      flat = repeated(float_of(item.ptr()).ptr(), n);
    } else {
      // Shapes must be equal, with no broadcasting: (3,) does not fit (3, 1).
      int differ = PyObject_RichCompareBool(value_shape.ptr(), shape.ptr(), Py_NE);
      check(differ);
      if (differ) shape_mismatch();
      std::vector<double> numbers;
      Positions positions = library_positions(self, cells.ptr(), kind, cmodel.ptr());
      if (doubles && numeric_values(value, numbers)) {
        write_doubles(self, attrname, *positions, numbers);
        return;
      }
      // The flat iterator walks in row-major order, the same order numeric_values produces.
      py::object items = checked(PyObject_GetAttr(value, RV_STR("flat")));
      flat = checked(PySequence_List(items.ptr()));
      attr_set_list(self, attrname, info.type, *positions, flat.ptr());
      return;
    }
  } else if (is_matrix_scalar(value)) {
    py::object number = float_of(value);
    // Only double attributes take the native vector; for other types the float is repeated in a
    // list and handed to attr_set_list.
    if (doubles) {
      Positions positions = library_positions(self, cells.ptr(), kind, cmodel.ptr());
      std::vector<double> numbers(positions->size(), PyFloat_AS_DOUBLE(number.ptr()));
      write_doubles(self, attrname, *positions, numbers);
      return;
    }
    flat = repeated(number.ptr(), n);
  } else if (is_iterable(value)) {
    // Copying into a list reads a one-shot iterator just once and gives it a length.
    py::object items = checked(PySequence_List(value));
    Py_ssize_t len = PyList_GET_SIZE(items.ptr());
    if (len == 1) {
      flat = repeated(PyList_GET_ITEM(items.ptr(), 0), n);
    } else {
      // A longer or empty iterable fits only a one-dimensional array of the same length: three
      // values suit shape (3,) but not (1, 3).
      if (PyTuple_GET_SIZE(shape.ptr()) != 1) shape_mismatch();
      Py_ssize_t extent = PyLong_AsSsize_t(PyTuple_GET_ITEM(shape.ptr(), 0));
      if (extent == -1 && PyErr_Occurred()) throw PythonError{};
      if (extent != len) shape_mismatch();
      flat = std::move(items);
    }
  } else {
    raise(PyExc_AttributeError, "Use scalar or ndarray to set attribute");
  }
  // The branches that reach this point have left one item per cell in flat.
  Positions positions = library_positions(self, cells.ptr(), kind, cmodel.ptr());
  attr_set_list(self, attrname, info.type, *positions, flat.ptr());
}

void array_prefetch_attr(PyObject* self, PyObject* attrname) {
  py::object cmodel = array_model(self);
  if (cmodel.is_none()) return;
  attr_prefetch(self, attrname);
}

}  // namespace rv
