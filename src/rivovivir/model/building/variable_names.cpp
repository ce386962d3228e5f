/*
 * Builds the C strings that name a batch of new variables, with the constructor doing all the
 * work. It decides between one shared prefix and one name per key, then appends each name and its
 * NUL to a single character store while noting the offset where it starts. Offsets become pointers
 * only in finish(), once the store has stopped growing, because growth can move its memory. A
 * return before that leaves the pointer list empty, which callers see as null.
 */
#include "model/building/variable_names.h"

#include "core/extern.h"
#include "model/building/build_support.h"
#include "model/building/index_names.h"
#include "model/building/listify.h"

#include <charconv>
#include <cstring>

namespace rv {

namespace {

// OverflowError(("Cannot convert ", str(name), "to ASCII characters")): the
// tuple is the exception's single argument.
[[noreturn]] void raise_not_ascii(PyObject* name) {
  py::object text = checked(PyObject_Str(name));
  py::object parts = checked(Py_BuildValue("(sOs)", "Cannot convert ", text.ptr(), "to ASCII characters"));
  // The instance is made first because PyErr_SetObject, given the bare tuple, would spread it into
  // three arguments.
  py::object error = checked(PyObject_CallOneArg(PyExc_OverflowError, parts.ptr()));
  PyErr_SetObject(PyExc_OverflowError, error.ptr());
  throw PythonError{};
}

// Appends the ASCII text of a str; false when it is not ASCII.
bool append_ascii(std::string& out, PyObject* text) {
  // An ASCII str stores one byte per character, so its data can be copied unchanged.
  if (!PyUnicode_IS_ASCII(text)) return false;
  out.append(static_cast<const char*>(PyUnicode_DATA(text)),
             static_cast<size_t>(PyUnicode_GET_LENGTH(text)));
  return true;
}

// Appends str(item); false when that text is not ASCII.
bool append_item_text(std::string& out, PyObject* item) {
  if (PyLong_CheckExact(item)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(item, &overflow);
    if (v == -1 && PyErr_Occurred()) throw PythonError{};
    // An int beyond long long sets overflow and falls through to str(). The longest value that
    // fits has 20 characters with its sign, within the 24 of the buffer.
    if (!overflow) {
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
      out.append(digits, end);
      return true;
    }
  }
  // Exact str only: a subclass may define its own __str__, which the general path below calls.
  if (PyUnicode_CheckExact(item)) return append_ascii(out, item);
  py::object text = checked(PyObject_Str(item));
  return append_ascii(out, text.ptr());
}

// The key text of Model.__indexname, written straight into `out` for the
// common keys (texts, ints, tuples of them); false when it is not ASCII.
bool append_key_text(std::string& out, PyObject* key) {
  if (PyUnicode_CheckExact(key) || PyLong_CheckExact(key)) return append_item_text(out, key);
  // Items are joined by a bare comma: (1, 'a') gives 1,a and (5,) gives 5, while an inner tuple
  // keeps its str() form. On false, out may already hold part of the text.
  if (PyTuple_CheckExact(key)) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(key); ++i) {
      if (i > 0) out.push_back(',');
      if (!append_item_text(out, PyTuple_GET_ITEM(key, i))) return false;
    }
    return true;
  }
  py::object text = key_text(key);
  return append_ascii(out, text.ptr());
}

bool equal(PyObject* a, PyObject* b) {
  int r = PyObject_RichCompareBool(a, b, Py_EQ);
  check(r);
  return r == 1;
}

}  // namespace

VariableNames::VariableNames(PyObject* model, PyObject* keys, PyObject* option) {
  if (!option || equal(option, RV_STR("")) || equal(option, Py_None)) return;
  Py_ssize_t num = PyList_GET_SIZE(keys);
  // Without keys the option is not examined further, so a list of names raises no length error
  // here.
  if (num == 0) return;
  try {
    py::object prefix_obj;
    py::object names;
    if (PyUnicode_Check(option)) {
      prefix_obj = py::reinterpret_borrow<py::object>(option);
    } else {
      names = spread_option(keys, num, option, RV_STR(""));
      if (PyList_GET_SIZE(names.ptr()) != num) raise_length_mismatch();
      // Only the two ends are compared: x, y, x over three keys is read as the prefix x, and a
      // single non-empty name agrees with itself. Empty first names are excluded, so such a list
      // stays a list.
      PyObject* first = PyList_GET_ITEM(names.ptr(), 0);
      // A list whose first and last names agree is read as a prefix.
      if (truth(first) && equal(first, PyList_GET_ITEM(names.ptr(), num - 1)))
        prefix_obj = py::reinterpret_borrow<py::object>(first);
    }
    starts_.reserve(static_cast<size_t>(num));
    if (prefix_obj) {
      py::object prefix_text = checked(PyObject_Str(prefix_obj.ptr()));
      std::string prefix;
      bool ascii = append_ascii(prefix, prefix_text.ptr());
      for (Py_ssize_t i = 0; i < num; ++i) {
        PyObject* key = PyList_GET_ITEM(keys, i);
        // Raised per key rather than before the loop because the message quotes the full name,
        // prefix and key together.
        if (!ascii) raise_not_ascii(index_name(prefix_obj.ptr(), key).ptr());
        add_prefixed(prefix_obj.ptr(), prefix, key);
      }
    } else {
      // Every length is taken before any character is read.
      size_t total = 0;
      for (Py_ssize_t i = 0; i < num; ++i) {
        Py_ssize_t n = PyObject_Size(PyList_GET_ITEM(names.ptr(), i));
        check(n < 0 ? -1 : 0);
        if (total > SIZE_MAX / 2 - static_cast<size_t>(n) - static_cast<size_t>(num))
          raise_pmr_error("ERROR_OUT_OF_MEMORY", "Out of memory for variable namespace");
        total += static_cast<size_t>(n);
      }
      // starts_ and pointers_ are still empty here, so pointers() gives null rather than a list of
      // empty strings.
      if (total == 0) return;  // only empty names: none are passed
      // Room for the characters and one NUL per name: ab and an empty name write 4 characters into
      // a reserve of 2 + 2 + 1 = 5.
      store_.reserve(total + static_cast<size_t>(num) + 1);
      for (Py_ssize_t i = 0; i < num; ++i) add_listed(PyList_GET_ITEM(names.ptr(), i));
    }
    finish();
  } catch (const std::bad_alloc&) {
    // Growth of the scratch and prefix strings is covered too, since the whole build runs inside
    // the try block.
    raise_out_of_memory(model);
  }
}

// Prefix x with key (1, 2) is stored as x[1,2] plus a NUL. key_ is reused between calls to keep
// its capacity, and the offset is recorded only after the checks have passed.
void VariableNames::add_prefixed(PyObject* prefix_obj, const std::string& prefix, PyObject* key) {
  key_.clear();
  if (!append_key_text(key_, key)) raise_not_ascii(index_name(prefix_obj, key).ptr());
  // A NUL inside the text would end the C string early, so the name is refused instead of being
  // cut short.
  if (prefix.find('\0') != std::string::npos || key_.find('\0') != std::string::npos)
    raise_nul(index_name(prefix_obj, key).ptr());
  starts_.push_back(store_.size());
  store_.insert(store_.end(), prefix.begin(), prefix.end());
  store_.push_back('[');
  store_.insert(store_.end(), key_.begin(), key_.end());
  store_.push_back(']');
  store_.push_back('\0');
}

void VariableNames::add_listed(PyObject* name) {
  starts_.push_back(store_.size());
  if (PyUnicode_Check(name)) {
    if (!PyUnicode_IS_ASCII(name)) raise_not_ascii(name);
    const char* data = static_cast<const char*>(PyUnicode_DATA(name));
    refuse_nul(data, PyUnicode_GET_LENGTH(name), name);
    store_.insert(store_.end(), data, data + PyUnicode_GET_LENGTH(name));
  } else {
    // Objects other than str are read one item at a time through the sequence protocol, each item
    // giving one character code.
    Py_ssize_t n = PyObject_Size(name);
    check(n < 0 ? -1 : 0);
    for (Py_ssize_t p = 0; p < n; ++p) {
      py::object ch = checked(PySequence_GetItem(name, p));
      long code = char_ordinal(ch.ptr());
      if (code >= 128) raise_not_ascii(name);
      if (code == 0) raise_nul(name);
      store_.push_back(static_cast<char>(code));
    }
  }
  store_.push_back('\0');
}

// The pointers lead into store_, so they hold only while this object lives and nothing more is
// appended.
void VariableNames::finish() {
  pointers_.resize(starts_.size());
  for (size_t i = 0; i < starts_.size(); ++i) pointers_[i] = store_.data() + starts_[i];
}

}  // namespace rv
