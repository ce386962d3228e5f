/*
 * Reads the senses, right-hand sides and names of a block of rows from whatever form the caller
 * passed. Each constructor settles the form once, and the per-row calls then use a prepared array
 * or fall back to indexing the source. The sources are held by reference, because items may be
 * fetched long after construction. For names, read() must have run for the rows before pointers()
 * is called.
 */
#include "model/matrix/row_arguments.h"

#include "core/extern.h"
#include "expr/expr_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"

#include <cstring>

namespace rv {
namespace {

// A one-dimensional array whose dtype has this kind (one of `kinds`) and,
// when `itemsize` is not 0, this item size.
bool is_flat_array_of(PyObject* o, const char* kinds, long itemsize = 0) {
  if (!is_ndarray(o)) return false;
  py::object ndim = checked(PyObject_GetAttr(o, RV_STR("ndim")));
  if (PyLong_AsLong(ndim.ptr()) != 1) return false;
  py::object dtype = checked(PyObject_GetAttr(o, RV_STR("dtype")));
  py::object kind = checked(PyObject_GetAttr(dtype.ptr(), RV_STR("kind")));
  const char* k = PyUnicode_AsUTF8(kind.ptr());
  if (!k) throw PythonError{};
  // strchr also finds the terminating NUL of `kinds`, so an empty kind text has to be ruled out
  // first.
  if (!k[0] || !std::strchr(kinds, k[0])) return false;
  if (!itemsize) return true;
  py::object size = checked(PyObject_GetAttr(dtype.ptr(), RV_STR("itemsize")));
  return PyLong_AsLong(size.ptr()) == itemsize;
}

// The list size is tested on each call because converting an earlier item can run Python code that
// shortens the list. An index past the end takes the general path, which raises IndexError.
py::object item(PyObject* seq, Py_ssize_t i) {
  if (PyList_CheckExact(seq) && i < PyList_GET_SIZE(seq)) return borrowed(PyList_GET_ITEM(seq, i));
  py::object index = checked(PyLong_FromSsize_t(i));
  return checked(PyObject_GetItem(seq, index.ptr()));
}

// A text's first character as a one-byte text array stores it: a blank or
// NUL character reads back as an empty text.
bool reads_as_empty(Py_UCS4 c) {
  return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0b' || c == '\x0c';
}

}  // namespace

// Settles the source form: an exact text gives one sense for all rows, a one-character array is
// copied to raw memory, and the rest is left for item_code.
RowSenses::RowSenses(PyObject* sense, Py_ssize_t rows) : source_(borrowed(sense)) {
  if (is_exact_text(sense)) {
    if (PyUnicode_GET_LENGTH(sense) == 0 || reads_as_empty(PyUnicode_READ_CHAR(sense, 0))) {
      // An empty text is only noted here. The error comes from at(), so a block without rows
      // accepts it.
      empty_text_ = true;
    } else {
      uniform_ = checked_sense(static_cast<long>(PyUnicode_READ_CHAR(sense, 0)));
    }
    return;
  }
  if (rows == 0) return;
  py::object np = numpy_module();
  if (is_flat_array_of(sense, "S", 1)) {
    // held_ owns the copied bytes that bytes_ points into, so it must live as long as the pointer.
    // The same holds for codes_ below, where each character takes 4 bytes.
    held_ = np.attr("ascontiguousarray")(py::handle(sense)).attr("tobytes")();
    bytes_ = PyBytes_AS_STRING(held_.ptr());
  } else if (is_flat_array_of(sense, "U", 4)) {
    held_ = np.attr("ascontiguousarray")(py::handle(sense)).attr("tobytes")();
    codes_ = reinterpret_cast<const Py_UCS4*>(PyBytes_AS_STRING(held_.ptr()));
  }
}

char RowSenses::item_code(Py_ssize_t i) {
  py::object element = item(source_.ptr(), i);
  return sense_code(element.ptr());
}

// Tries the uniform sense, then the raw arrays, then the item itself. Bytes go through unsigned
// char so that a value such as 0xE9 arrives as 233 and not as a negative number.
char RowSenses::at(Py_ssize_t i) {
  if (uniform_) return *uniform_;
  if (empty_text_) raise(PyExc_TypeError, "ord() expected a character, but string of length 0 found");
  // An empty element of an array reads back as an empty text, which the
  // conversion of the item itself refuses.
  if (bytes_ && bytes_[i]) return checked_sense(static_cast<unsigned char>(bytes_[i]));
  if (codes_ && codes_[i]) return checked_sense(static_cast<long>(codes_[i]));
  return item_code(i);
}

RowRhs::RowRhs(PyObject* b) : source_(borrowed(b)) {
  // Only one-dimensional arrays of float, integer or boolean kind are converted at once; at()
  // passes the items of any other source through float_value.
  if (is_flat_array_of(b, "fiub")) values_.emplace(contiguous_doubles(b).ptr());
}

double RowRhs::at(Py_ssize_t i) {
  if (values_) return values_->data()[i];
  py::object element = item(source_.ptr(), i);
  return float_value(element.ptr());
}

RowNames::RowNames(PyObject* name, Py_ssize_t rows) : source_(borrowed(name)) {
  if (is_exact_text(name)) {
    // A prefix generates names for `rows` rows; an empty text leaves generated_ unset, and
    // pointers() then returns null.
    if (PyUnicode_GET_LENGTH(name) > 0) generated_.emplace(name, std::vector<Py_ssize_t>{rows});
    return;
  }
  encoded_.reserve(static_cast<size_t>(rows));
}

// Appends without using i as a position in encoded_, so it has to be called once per row and in
// row order.
void RowNames::read(Py_ssize_t i) {
  // generated_ is tested first because an object made from ready names has a null source_, which
  // is_exact_text would dereference.
  if (generated_ || is_exact_text(source_.ptr())) return;
  py::object element = item(source_.ptr(), i);
  py::object bytes = string_to_bytes(element.ptr());
  if (!PyBytes_Check(bytes.ptr())) raise(PyExc_TypeError, "a name must encode to bytes");
  encoded_.push_back(std::move(bytes));
}

// The pointers lead into the bytes objects kept in encoded_, so they last no longer than this
// object. The array is filled again on each call, after the reads have ended.
const char* const* RowNames::pointers() {
  if (generated_) return generated_->pointers();
  if (is_exact_text(source_.ptr())) return nullptr;
  pointers_.resize(encoded_.size());
  for (size_t k = 0; k < encoded_.size(); ++k) pointers_[k] = PyBytes_AS_STRING(encoded_[k].ptr());
  return pointers_.data();
}

}  // namespace rv
