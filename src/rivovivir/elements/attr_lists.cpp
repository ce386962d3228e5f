// One attribute for many elements in one library call. The data type comes
// from the caller, which has made every test of kind, state and value type;
// these routines only convert. A failed read is a PelmoraError with the
// library's code, a failed write an AttributeError with its message.
#include "elements/attrutil.h"

#include "core/extern.h"
#include "core/handles.h"
#include "elements/attr_values.h"

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace rv {

namespace {

// Item i of a sequence by position: list and tuple items directly, any
// other object through its own indexing. New reference.
class Positional {
 public:
  // The sequence is only borrowed, so the caller must keep it alive as long as this object. The
  // tests are for the exact types: a list subclass may define its own indexing and takes the
  // general road.
  explicit Positional(PyObject* seq) : seq_(seq) {
    if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) fast_ = true;
  }
  py::object operator[](Py_ssize_t i) const {
    if (fast_) {
      // The size is read again at each access, because converting an earlier item can run Python
      // code that shortens a list. A position past the end then raises an IndexError and no memory
      // beyond the items is read.
      Py_ssize_t n = PySequence_Fast_GET_SIZE(seq_);
      if (i >= n)
        raise(PyExc_IndexError,
              PyList_CheckExact(seq_) ? "list index out of range" : "tuple index out of range");
      // A reference is taken so that the item survives its own conversion, even if the list lets
      // go of it meanwhile.
      return py::reinterpret_borrow<py::object>(PySequence_Fast_GET_ITEM(seq_, i));
    }
    // This is obj[i] with an int key, so a mapping with the keys 0, 1, 2 and so on works as well
    // as a sequence.
    py::object key = checked(PyLong_FromSsize_t(i));
    return checked(PyObject_GetItem(seq_, key.ptr()));
  }

 private:
  PyObject* seq_;
  bool fast_ = false;
};

// A Python value as the library's 32-bit int.
int int_item(PyObject* v) {
  // The quick road covers exact ints that fit. The overflow flag matters where long has 32 bits,
  // the range test where it has 64. Everything else, out-of-range ints included, is left to
  // to_c_int.
  if (PyLong_CheckExact(v)) {
    int overflow = 0;
    long x = PyLong_AsLongAndOverflow(v, &overflow);
    if (!overflow && x >= INT_MIN && x <= INT_MAX) return static_cast<int>(x);
  }
  return to_c_int(v);
}

// n must not be negative, which length_of ensures. The items are read by position: a shorter
// sequence fails on the first missing one, and items beyond n are ignored.
std::vector<int> index_buffer(PyObject* indices, Py_ssize_t n) {
  std::vector<int> ind(static_cast<size_t>(n));
  Positional items(indices);
  for (Py_ssize_t i = 0; i < n; ++i) ind[i] = int_item(items[i].ptr());
  return ind;
}

Py_ssize_t length_of(PyObject* seq) {
  Py_ssize_t n = PyObject_Length(seq);
  if (n < 0) throw PythonError{};
  // The list routines of the library take the count as an int, so a larger length is refused
  // before any buffer is allocated.
  if (n > INT_MAX) raise(PyExc_OverflowError, "too many elements for one attribute call");
  return n;
}

int type_code(PyObject* attrtype) { return to_c_int(attrtype); }

// Accepts a str of one character or a bytes or bytearray of length one. A str of another length is
// a ValueError, while bytes of another length fall through to the TypeError.
char char_item(PyObject* v) {
  if (PyUnicode_Check(v)) {
    Py_ssize_t len = PyUnicode_GET_LENGTH(v);
    if (len != 1)
      raise_format(PyExc_ValueError, "a single character is required, not a string of length %zd",
                   len);
    // Only the low eight bits are sent: 'B' gives 66, and a character with code 0x141 gives 0x41.
    return static_cast<char>(PyUnicode_READ_CHAR(v, 0) & 0xFF);
  }
  if ((PyBytes_Check(v) && PyBytes_GET_SIZE(v) == 1) ||
      (PyByteArray_Check(v) && PyByteArray_GET_SIZE(v) == 1)) {
    const char* data = PyBytes_Check(v) ? PyBytes_AS_STRING(v) : PyByteArray_AS_STRING(v);
    return data[0];
  }
  raise_format(PyExc_TypeError, "a single character is required, not %.100s",
               Py_TYPE(v)->tp_name);
}

// The write mapping: values equal to +-inf go as +-PMR.INFINITY.
class DoubleWriter {
 public:
  double convert(PyObject* v) {
    if (PyFloat_CheckExact(v)) return map(PyFloat_AS_DOUBLE(v));
    // An int is never infinite, so the comparison is skipped. One too large for a double, such as
    // 10**400, fails with an OverflowError; -1.0 is both a valid result and the error mark, hence
    // the second test.
    if (PyLong_CheckExact(v)) {
      double d = PyLong_AsDouble(v);
      if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
      return d;
    }
    // Other objects: their own equality with the infinities decides.
    if (equals(v, false)) return infinity();
    if (equals(v, true)) return -infinity();
    double d = PyFloat_AsDouble(v);
    if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
    return d;
  }

 private:
  double map(double d) {
    // Only true infinities are replaced. A finite value is sent unchanged however large it is, and
    // so is NaN, which equals neither.
    if (d == Py_HUGE_VAL) return infinity();
    if (d == -Py_HUGE_VAL) return -infinity();
    return d;
  }
  double infinity() {
    // The constant is read at the first infinity and kept, so one list call uses one value
    // throughout and a list without infinities never looks it up.
    if (!have_) {
      infinity_ = pmr_double(RV_STR("INFINITY"));
      have_ = true;
    }
    return infinity_;
  }
  bool equals(PyObject* v, bool negative) {
    py::object inf = checked(PyFloat_FromDouble(negative ? -Py_HUGE_VAL : Py_HUGE_VAL));
    int r = PyObject_RichCompareBool(v, inf.ptr(), Py_EQ);
    check(r);
    return r == 1;
  }
  double infinity_ = 0.0;
  bool have_ = false;
};

}  // namespace

py::object attr_get_list(PyObject* obj, PyObject* attrname, PyObject* attrtype,
                         PyObject* indices) {
  // Built ahead of the type code and the indices so that a name it refuses is reported first; the
  // overload called below builds its own.
  LibraryText name(attrname);
  int type = type_code(attrtype);
  Py_ssize_t n = length_of(indices);
  return attr_get_list(obj, attrname, type, index_buffer(indices, n));
}

py::object attr_get_list(PyObject* obj, PyObject* attrname, int type, const std::vector<int>& ind) {
  LibraryText name(attrname);
  Py_ssize_t n = static_cast<Py_ssize_t>(ind.size());
  if (n > INT_MAX) raise(PyExc_OverflowError, "too many elements for one attribute call");
  PMRmodel* model = owner_model(obj);
  int len = static_cast<int>(n);
  // The new list has empty slots until the loops below fill them. PyList_SET_ITEM takes over the
  // reference it is given, which is why the values are released into it.
  py::object result = checked(PyList_New(n));
  PyObject* list = result.ptr();
  auto failed = [&](int rc) {
    if (rc) throw PelmoraException(rc, py::reinterpret_borrow<py::object>(obj));
  };
  switch (type) {
    case PMR_TYPE_CHAR: {
      std::vector<char> values(static_cast<size_t>(n));
      failed(PMRgetcharattrlist(model, name.c_str(), len, ind.data(), values.data()));
      for (Py_ssize_t i = 0; i < n; ++i) PyList_SET_ITEM(list, i, char_value(values[i]).release().ptr());
      break;
    }
    case PMR_TYPE_INT: {
      std::vector<int> values(static_cast<size_t>(n));
      failed(PMRgetintattrlist(model, name.c_str(), len, ind.data(), values.data()));
      for (Py_ssize_t i = 0; i < n; ++i)
        PyList_SET_ITEM(list, i, checked(PyLong_FromLong(values[i])).release().ptr());
      break;
    }
    case PMR_TYPE_DOUBLE: {
      // Filled by the library: no need to zero it first.
      std::unique_ptr<double[]> values(new double[static_cast<size_t>(n)]);
      failed(PMRgetdblattrlist(model, name.c_str(), len, ind.data(), values.get()));
      // One reader serves the whole list, so both constants are looked up once and each value is
      // mapped by the same pair.
      DoubleReader reader;
      for (Py_ssize_t i = 0; i < n; ++i)
        PyList_SET_ITEM(list, i, checked(PyFloat_FromDouble(reader.map(values[i]))).release().ptr());
      break;
    }
    case PMR_TYPE_STRING: {
      // The pointers are not freed here; each text is made into a str right after the call, and a
      // null one becomes the empty string.
      std::vector<const char*> values(static_cast<size_t>(n), nullptr);
      failed(PMRgetstrattrlist(model, name.c_str(), len, ind.data(), values.data()));
      for (Py_ssize_t i = 0; i < n; ++i) PyList_SET_ITEM(list, i, text_value(values[i]).release().ptr());
      break;
    }
    default:
      raise_unhandled_type(attrname);
  }
  return result;
}

void attr_set_list(PyObject* obj, PyObject* attrname, PyObject* attrtype, PyObject* indices,
                   PyObject* newval) {
  LibraryText name(attrname);
  int type = type_code(attrtype);
  Py_ssize_t n = length_of(indices);
  attr_set_list(obj, attrname, type, index_buffer(indices, n), newval);
}

// Converts the values into a buffer parallel to ind and sends both in one call: indices 3 and 5
// with the values [1.0, 2.0] go out as {3, 5} and {1.0, 2.0}. A value that cannot be converted, or
// one too few, throws before the library is called, so nothing is written in that case.
void attr_set_list(PyObject* obj, PyObject* attrname, int type, const std::vector<int>& ind,
                   PyObject* newval) {
  LibraryText name(attrname);
  Py_ssize_t n = static_cast<Py_ssize_t>(ind.size());
  if (n > INT_MAX) raise(PyExc_OverflowError, "too many elements for one attribute call");
  int len = static_cast<int>(n);
  Positional values(newval);
  int rc;
  switch (type) {
    case PMR_TYPE_CHAR: {
      std::vector<char> buf(static_cast<size_t>(n));
      for (Py_ssize_t i = 0; i < n; ++i) buf[i] = char_item(values[i].ptr());
      // The model is fetched only after the conversions, here and in the other cases, because
      // reading the items can run Python code that may free it.
      rc = PMRsetcharattrlist(owner_model(obj), name.c_str(), len, ind.data(), buf.data());
      break;
    }
    case PMR_TYPE_INT: {
      std::vector<int> buf(static_cast<size_t>(n));
      for (Py_ssize_t i = 0; i < n; ++i) buf[i] = int_item(values[i].ptr());
      rc = PMRsetintattrlist(owner_model(obj), name.c_str(), len, ind.data(), buf.data());
      break;
    }
    case PMR_TYPE_DOUBLE: {
      std::vector<double> buf(static_cast<size_t>(n));
      DoubleWriter writer;
      for (Py_ssize_t i = 0; i < n; ++i) buf[i] = writer.convert(values[i].ptr());
      rc = PMRsetdblattrlist(owner_model(obj), name.c_str(), len, ind.data(), buf.data());
      break;
    }
    case PMR_TYPE_STRING: {
      // Every value is converted first, also those beyond the indices.
      std::vector<py::object> texts;
      // Strings are read by iteration, so an iterable without indexing, such as a generator, is
      // accepted for this type but not for the others.
      py::object iter = checked(PyObject_GetIter(newval));
      while (PyObject* item = PyIter_Next(iter.ptr())) {
        py::object owned = py::reinterpret_steal<py::object>(item);
        texts.push_back(string_to_bytes(item));
      }
      // PyIter_Next returns null both at the end and on an error.
      if (PyErr_Occurred()) throw PythonError{};
      if (static_cast<Py_ssize_t>(texts.size()) < n) raise(PyExc_IndexError, "list index out of range");
      std::vector<const char*> buf(static_cast<size_t>(n));
      // The pointers lead into the bytes objects held by texts, which therefore has to outlive the
      // library call.
      for (Py_ssize_t i = 0; i < n; ++i) buf[i] = PyBytes_AS_STRING(texts[i].ptr());
      rc = PMRsetstrattrlist(owner_model(obj), name.c_str(), len, ind.data(), buf.data());
      break;
    }
    default:
      raise_unhandled_type(attrname);
  }
  if (rc) raise_attribute_failure(obj);
}

namespace {

RV_FUNCTION(fn_gettypedattrlist, "__gettypedattrlist", CallForm::Args,
            "(obj, attrname, attrtype, inputlist)", nullptr) {
  return attr_get_list(a.raw(0), a.raw(1), a.raw(2), a.raw(3));
}

RV_FUNCTION(fn_settypedattrlist, "__settypedattrlist", CallForm::Args,
            "(obj, attrname, attrtype, indlist, newval)", nullptr) {
  attr_set_list(a.raw(0), a.raw(1), a.raw(2), a.raw(3), a.raw(4));
  return py::none();
}

}  // namespace
}  // namespace rv
