/*
 * Supplies the steps shared by the matrix adders: turning an argument into an MVar, reading its
 * library columns, generating indexed names, checking senses and posting a block of rows. A caller
 * fills a RowBlock, whose row count is the length of `sense`, and post_rows makes the handles,
 * calls the library and keeps the handles only on success. Pointers in the block are borrowed, so
 * their owners must outlive that call.
 */
#include "model/matrix/building.h"

#include "core/extern.h"
#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "matrix/mlinexpr_support.h"
#include "matrix/mvar_support.h"
#include "matrix/ndarray.h"
#include "model/building/build_support.h"
#include "model/building/row_terms.h"

#include <climits>
#include <optional>
#include <cstring>

namespace rv {

py::object variable_vector(PyObject* model, PyObject* x) {
  if (is_mvar(x)) return borrowed(x);
  // The comparison may return something other than a bool, so its truth is asked separately, and
  // an error from either step is passed on.
  py::object equal = checked(PyObject_RichCompare(x, Py_None, Py_EQ));
  int none = PyObject_IsTrue(equal.ptr());
  check(none);
  py::object mvar = global("MVar");
  if (none) {
    // The handle lists have to be set up before the field is read.
    setup_lists(model);
    py::object vars = get_field(model, ModelField::vars);
    return checked(PyObject_CallMethodOneArg(mvar.ptr(), RV_STR("fromlist"), vars.ptr()));
  }
  return checked(PyObject_CallMethodOneArg(mvar.ptr(), RV_STR("fromlist"), x));
}

std::vector<int> mvar_columns(PyObject* model, PyObject* mvar) {
  py::object cells = mvar_cells(mvar);
  std::vector<Py_ssize_t> shape = shape_of(cells.ptr());
  // Checked before shape[0] is used below, which a zero-dimensional array would not have.
  if (shape.size() != 1)
    raise_format(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 1, got %d)",
                 static_cast<int>(shape.size()));
  RowVariables vars(model);
  std::vector<int> columns;
  columns.reserve(static_cast<size_t>(shape[0]));
  ObjectCells reading(cells.ptr());
  for_each_offset(reading.shape(), reading.strides(), [&](Py_ssize_t offset) {
    PyObject* v = reading.at(offset);
    // Anything but a handle read in place is held while it is asked (that
    // may run Python code).
    int column = vars.slot_position(v);
    // A negative slot position is not yet a refusal; the slower position() gives the final answer.
    if (column < 0) {
      py::object held = borrowed(v);
      column = vars.position(v);
    }
    columns.push_back(column);
  });
  return columns;
}

// Equal neighbours fail too: {1, 3, 3} is not increasing.
bool strictly_increasing(const std::vector<int>& columns) {
  for (size_t k = 1; k < columns.size(); ++k)
    if (columns[k] <= columns[k - 1]) return false;
  return true;
}

namespace {

// Digits come out lowest first and are then pushed in reverse: 120 is stored as 0, 2, 1. The
// do-while makes 0 print as "0". The value must not be negative; 24 characters exceed the 19
// digits of a 64-bit number.
void append_number(std::string& text, Py_ssize_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) text.push_back(digits[--n]);
}

}  // namespace

IndexedNames::IndexedNames(PyObject* prefix, const std::vector<Py_ssize_t>& shape) {
  Py_ssize_t length;
  const char* utf8 = PyUnicode_AsUTF8AndSize(prefix, &length);
  if (!utf8) throw PythonError{};
  Py_ssize_t count = 1;
  // The empty shape leaves 1, which yields the bare prefix; a zero extent leaves no names at all.
  for (Py_ssize_t d : shape) count *= d;
  if (count <= 0) return;
  starts_.reserve(static_cast<size_t>(count));
  // Only an estimate to save reallocations: brackets and NUL take 3 bytes, and each index is
  // allowed six digits and a comma. Longer names still fit, as the string grows.
  text_.reserve(static_cast<size_t>(count) * (static_cast<size_t>(length) + 3 + 7 * shape.size()));
  std::vector<Py_ssize_t> index(shape.size(), 0);
  for (Py_ssize_t k = 0; k < count; ++k) {
    // Offsets are kept, not pointers, since appending may move the text.
    starts_.push_back(text_.size());
    text_.append(utf8, static_cast<size_t>(length));
    if (!shape.empty()) {
      text_.push_back('[');
      for (size_t d = 0; d < index.size(); ++d) {
        if (d) text_.push_back(',');
        append_number(text_, index[d]);
      }
      text_.push_back(']');
    }
    text_.push_back('\0');
    // The library would cut every name at the prefix's NUL.
    if (k == 0 && std::memchr(utf8, 0, static_cast<size_t>(length)))
      raise_nul(checked(PyUnicode_DecodeUTF8(text_.data(), static_cast<Py_ssize_t>(text_.size()) - 1, "strict")).ptr());
    // Counts like an odometer, last index fastest: in shape (2, 3), [0,2] is followed by [1,0].
    // After the last cell all indices wrap to 0 and `count` ends the loop.
    for (size_t d = index.size(); d-- > 0;) {
      if (++index[d] < shape[d]) break;
      index[d] = 0;
    }
  }
}

const char* const* IndexedNames::pointers() {
  // Rebuilt on each call from the offsets, because moving the object can relocate a short text.
  // Pointers taken before a move must not be used after it.
  pointers_.resize(starts_.size());
  for (size_t k = 0; k < starts_.size(); ++k) pointers_[k] = text_.data() + starts_[k];
  return pointers_.data();
}

py::object IndexedNames::as_list() const {
  py::object names = checked(PyList_New(size()));
  for (size_t k = 0; k < starts_.size(); ++k) {
    // The end leaves out the NUL. For "x[0]" and "x[1]" the starts are 0 and 5 in a text of 10
    // bytes, so the ends are 4 and 9.
    size_t end = k + 1 < starts_.size() ? starts_[k + 1] - 1 : text_.size() - 1;
    PyObject* name = PyUnicode_DecodeUTF8(text_.data() + starts_[k], static_cast<Py_ssize_t>(end - starts_[k]),
                                          "strict");
    if (!name) throw PythonError{};
    // The list takes over the new reference, so it is not released here.
    PyList_SET_ITEM(names.ptr(), static_cast<Py_ssize_t>(k), name);
  }
  return names;
}

char checked_sense(long code) {
  if (code > 127) {
    // The code is printed as a character, not a number, and the text is then passed on as UTF-8.
    py::object text = checked(PyUnicode_FromFormat("Invalid sense '%c'", static_cast<int>(code)));
    const char* utf8 = PyUnicode_AsUTF8(text.ptr());
    if (!utf8) throw PythonError{};
    raise_invalid_argument(utf8);
  }
  return static_cast<char>(code);
}

char sense_code(PyObject* item) { return checked_sense(char_ordinal(item)); }

py::object post_rows(PyObject* model, const RowBlock& block) {
  Py_ssize_t m = block.rows();
  // The library takes the row count as an int, so this guards the cast in the call below.
  if (m > INT_MAX) raise(PyExc_OverflowError, "Python int too large to convert to C int");
  py::object list = get_field(model, ModelField::constrs);
  if (!PyList_Check(list.ptr())) raise(PyExc_TypeError, "the model's handle list is not a list");
  // The handles and the result exist before the rows do, so that nothing
  // can fail once the library has added them. The collector is paused
  // while they are made: a run meanwhile would visit every entry.
  py::object out = empty_array(py::make_tuple(m).ptr(), "object");
  if (m == 0) return out;
  HandleListExtension extension(list.ptr());
  extension.append_new(model, ElementKind::Constr, new_cells(out.ptr(), m), m);
  // As beg starts at 0, beg[m] is also the number of nonzeros in the block.
  int rc = PMRaddconstrs(live_model(model), static_cast<int>(m), block.beg[m], block.beg.data(),
                         block.columns(), block.val, block.sense.data(), block.rhs.data(), block.names);
  check_model_call(rc, model);
  // Reached only when the call succeeded; otherwise check_model_call has thrown and the list
  // extension is not kept.
  extension.keep();
  return out;
}

PyObject** new_cells(PyObject* arr, Py_ssize_t count) {
  ObjectCells cells(arr);
  // A converted view would be a different array, and handles stored there would not reach the
  // caller's; contiguity and the exact count let the slots be filled as a plain C array.
  if (cells.converted() || !cells.contiguous() || cells.size() != count)
    raise(PyExc_TypeError, "a new contiguous object array was expected");
  return reinterpret_cast<PyObject**>(const_cast<char*>(cells.data()));
}

py::object make_mconstr(py::object arr) {
  py::object cls = global("MConstr");
  return checked(PyObject_CallOneArg(cls.ptr(), arr.ptr()));
}

py::object make_mqconstr(py::object arr) {
  py::object cls = global("MQConstr");
  return checked(PyObject_CallOneArg(cls.ptr(), arr.ptr()));
}

}  // namespace rv
