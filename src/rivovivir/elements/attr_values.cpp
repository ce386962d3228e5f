/*
 * Reads constants of PMR, turns characters and texts of the library into Python strings, finds the
 * library model behind an object and raises the shared attribute errors.
 */
#include "elements/attr_values.h"

#include "core/extern.h"
#include "elements/attrutil.h"
#include "elements/handle_kinds.h"

namespace rv {

double pmr_double(PyObject* name) {
  py::object pmr = global("PMR");
  py::object value = checked(PyObject_GetAttr(pmr.ptr(), name));
  double d = PyFloat_AsDouble(value.ptr());
  // A result of -1.0 may be a real value, so the pending error decides.
  if (d == -1.0 && PyErr_Occurred()) throw PythonError{};
  return d;
}

DoubleReader::DoubleReader()
    : undefined(pmr_double(RV_STR("UNDEFINED"))), infinity(pmr_double(RV_STR("INFINITY"))) {}

py::object char_value(char c) {
  // Where char is signed, a byte above 127 would be negative without the cast and be rejected;
  // 0xE9 becomes 233.
  return checked(PyUnicode_FromOrdinal(static_cast<unsigned char>(c)));
}

py::object text_value(const char* text) {
  if (!text) return checked(PyUnicode_FromStringAndSize("", 0));
  return library_text(text);
}

PMRmodel* owner_model(PyObject* obj) {
  py::object cmodel = own_cmodel(obj);
  // The caller gets a plain pointer without ownership.
  PMRmodel* model = model_of_handle(cmodel.ptr());
  if (!model) raise_model_freed();
  return model;
}

void raise_attribute_failure(PyObject* obj) {
  py::object text = error_message(obj);
  PyErr_SetObject(PyExc_AttributeError, text.ptr());
  throw PythonError{};
}

void raise_unhandled_type(PyObject* attrname) {
  py::object code = global("PMR").attr("ERROR_INTERNAL");
  long c = PyLong_AsLong(code.ptr());
  if (c == -1 && PyErr_Occurred()) throw PythonError{};
  py::object text = checked(
      PyUnicode_FromFormat("Attribute '%S' has a data type that is not supported here", attrname));
  throw PelmoraException(c, std::move(text));
}

}  // namespace rv
