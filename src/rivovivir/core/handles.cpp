#include "core/handles.h"

#include <climits>

namespace rv {

namespace {

// Context of a capsule whose library object is gone; only its address matters.
char freed_marker;

void report_bad_handle() {
  // Print the traceback, then hand the error to the unraisable hook under the
  // function's name, as a failed conversion in a callback would be reported.
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  Py_XINCREF(type);
  Py_XINCREF(value);
  Py_XINCREF(tb);
  PyErr_Restore(type, value, tb);
  PyErr_PrintEx(0);
  PyErr_Restore(type, value, tb);
  PyObject* name = PyUnicode_FromString("rivovivir.__ptr");
  PyErr_WriteUnraisable(name);
  Py_XDECREF(name);
}

}  // namespace

void* handle_pointer(PyObject* obj) {
  if (obj == Py_None) return nullptr;
  void* ptr = PyCapsule_GetPointer(obj, nullptr);
  if (!ptr) {
    report_bad_handle();
    return nullptr;
  }
  if (PyCapsule_GetContext(obj) == &freed_marker) return nullptr;
  return ptr;
}

py::object wrap_handle(void* ptr) {
  if (!ptr) return py::none();
  return checked(PyCapsule_New(ptr, nullptr, nullptr));
}

void mark_handle_freed(PyObject* obj) {
  if (obj == Py_None || !PyCapsule_IsValid(obj, nullptr)) return;
  PyCapsule_SetContext(obj, &freed_marker);
}

namespace {

int in_c_int_range(const py::object& number) {
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(number.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw PythonError{};
  if (overflow > 0 || v > INT_MAX) raise(PyExc_OverflowError, "signed integer is greater than maximum");
  if (overflow < 0 || v < INT_MIN) raise(PyExc_OverflowError, "signed integer is less than minimum");
  return static_cast<int>(v);
}

}  // namespace

int to_c_int(PyObject* value) {
  if (PyLong_Check(value)) return in_c_int_range(py::reinterpret_borrow<py::object>(value));
  PyNumberMethods* nb = Py_TYPE(value)->tp_as_number;
  // Only numbers convert: int() would also parse texts.
  if (!nb || (!nb->nb_int && !nb->nb_index)) raise(PyExc_TypeError, "an integer is required");
  return in_c_int_range(checked(PyNumber_Long(value)));
}

int whole_c_int(PyObject* value) {
  if (PyLong_Check(value)) return in_c_int_range(py::reinterpret_borrow<py::object>(value));
  return in_c_int_range(checked(PyNumber_Index(value)));
}

}  // namespace rv
