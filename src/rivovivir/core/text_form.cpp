/*
 * Supplies the parts of the failure path that need no template: taking the pending Python error as
 * a reason, and wrapping that reason in angle brackets.
 */
#include "core/text_form.h"

namespace rv {

py::object failure_text() {
  // Tested before the fetch, so an error that is thrown on is still pending.
  if (!PyErr_ExceptionMatches(PyExc_Exception)) throw PythonError{};
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  py::object owned_type = py::reinterpret_steal<py::object>(type);
  py::object owned_value = py::reinterpret_steal<py::object>(value);
  py::object owned_traceback = py::reinterpret_steal<py::object>(traceback);
  py::object text = py::reinterpret_steal<py::object>(owned_value ? PyObject_Str(owned_value.ptr()) : nullptr);
  if (text && PyUnicode_GET_LENGTH(text.ptr()) > 0) return text;
  PyErr_Clear();  // a text that could not be made
  // The type pointer is still valid because owned_type holds its reference.
  return checked(PyUnicode_FromString(reinterpret_cast<PyTypeObject*>(type)->tp_name));
}

py::object text_with_reason(const std::string& head, const py::object& reason) {
  return checked(PyUnicode_FromFormat("<%s (%U)>", head.c_str(), reason.ptr()));
}

}  // namespace rv
