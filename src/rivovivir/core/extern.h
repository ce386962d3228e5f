// Text at the library boundary: text goes in as UTF-8 bytes, bytes pass
// unchanged, and texts coming back are decoded strictly.
#pragma once

#include "module/api.h"

namespace rv {

// `value` as bytes: bytes unchanged, anything else through its own
// encode("UTF-8") (AttributeError for None or a number). A text with a NUL
// character, which the library would see cut short there, is refused as
// refuse_nul does. Throws PythonError.
py::object string_to_bytes(PyObject* value);

// PelmoraError(PMR.ERROR_INVALID_ARGUMENT, "Text <repr of value> contains a
// NUL character") when the `size` bytes at `text` (the form of `value` that
// goes to the library) hold one.
void refuse_nul(const char* text, Py_ssize_t size, PyObject* value);
[[noreturn]] void raise_nul(PyObject* value);

// Bytes decoded as UTF-8 (UnicodeDecodeError on invalid bytes); any other
// object unchanged. Throws PythonError.
py::object bytes_to_string(PyObject* value);

// A text returned by the library (never null), as a str. Throws PythonError.
py::object library_text(const char* text);

// The UTF-8 form of a value handed to the library, kept alive with this
// object.
class LibraryText {
 public:
  explicit LibraryText(PyObject* value) : bytes_(string_to_bytes(value)) {}
  const char* c_str() const { return PyBytes_AS_STRING(bytes_.ptr()); }

 private:
  py::object bytes_;
};

}  // namespace rv
