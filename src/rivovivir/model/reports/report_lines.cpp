/*
 * Formats report text with Python's % operator and sends it by calling the model's own Python
 * methods, so the log has a single way out. Text is turned into Python objects on the way, and a
 * failure at a step is raised as an exception.
 */
#include "model/reports/report_lines.h"

#include "expr/expr_support.h"

namespace rv {

py::object percent(const char* format, std::initializer_list<PyObject*> args) {
  py::object text = checked(PyUnicode_FromString(format));
  py::object values = checked(PyTuple_New(static_cast<Py_ssize_t>(args.size())));
  Py_ssize_t i = 0;
  for (PyObject* arg : args) {
    // PyTuple_SET_ITEM takes over a reference, while the arguments are borrowed.
    Py_INCREF(arg);
    PyTuple_SET_ITEM(values.ptr(), i++, arg);
  }
  return checked(PyUnicode_Format(text.ptr(), values.ptr()));
}

void send_line(PyObject* model, PyObject* line) { call_method(model, RV_STR("message"), line); }

void send_line(PyObject* model, const char* line) {
  py::object text = checked(PyUnicode_FromString(line));
  send_line(model, text.ptr());
}

void send_wrapped(PyObject* model, PyObject* text, const char* sep) {
  if (!sep) {
    call_method(model, RV_STR("_splitlongmessage"), text);
    return;
  }
  py::object separators = checked(PyUnicode_FromString(sep));
  call_method(model, RV_STR("_splitlongmessage"), text, separators.ptr());
}

py::object sugar(PyObject* obj, const char* name) {
  py::object key = checked(PyUnicode_InternFromString(name));
  return checked(PyObject_GetAttr(obj, key.ptr()));
}

}  // namespace rv
