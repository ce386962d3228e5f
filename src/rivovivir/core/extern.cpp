// Text conversion at the library boundary: text goes to the library as
// UTF-8 bytes and comes back decoded; bytes pass unchanged.
#include "core/extern.h"

#include <cstring>

#include <pelmora_c.h>

namespace rv {

namespace {

// Bytes unchanged, anything else as its own encode("UTF-8") gives it (an
// exact str encoded directly, as its encode would).
py::object encoded(PyObject* value) {
  if (PyBytes_Check(value)) return py::reinterpret_borrow<py::object>(value);
  if (PyUnicode_CheckExact(value)) return checked(PyUnicode_AsUTF8String(value));
  py::object encode = checked(PyObject_GetAttr(value, RV_STR("encode")));
  return checked(PyObject_CallOneArg(encode.ptr(), RV_STR("UTF-8")));
}

}  // namespace

py::object string_to_bytes(PyObject* value) {
  py::object result = encoded(value);
  // A str subclass could return anything from encode; the library needs bytes.
  if (!PyBytes_Check(result.ptr()))
    raise_format(PyExc_TypeError, "encode() returned %.100s, not bytes",
                 Py_TYPE(result.ptr())->tp_name);
  refuse_nul(PyBytes_AS_STRING(result.ptr()), PyBytes_GET_SIZE(result.ptr()), value);
  return result;
}

void refuse_nul(const char* text, Py_ssize_t size, PyObject* value) {
  if (std::memchr(text, 0, static_cast<size_t>(size))) raise_nul(value);
}

void raise_nul(PyObject* value) {
  throw PelmoraException(PMR_ERROR_INVALID_ARGUMENT,
                         checked(PyUnicode_FromFormat("Text %R contains a NUL character", value)));
}

py::object bytes_to_string(PyObject* value) {
  if (!PyBytes_Check(value)) return py::reinterpret_borrow<py::object>(value);
  return checked(
      PyUnicode_DecodeUTF8(PyBytes_AS_STRING(value), PyBytes_GET_SIZE(value), "strict"));
}

py::object library_text(const char* text) {
  return checked(PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "strict"));
}

namespace {

RV_FUNCTION(fn_stringtobytes, "__stringtobytes", CallForm::One, "(string_in)", nullptr) {
  return encoded(a.raw(0));
}

RV_FUNCTION(fn_bytestostring, "__bytestostring", CallForm::One, "(bytes_in)", nullptr) {
  return bytes_to_string(a.raw(0));
}

}  // namespace
}  // namespace rv
