/*
 * Converts a value to a float64 array and, if numpy fails, replaces the error with a ValueError
 * naming the value's type. The failure must still be pending when cannot_assign starts, which
 * fetches it and chains it as context.
 */
#include "matrix/assign_error.h"

#include "matrix/ndarray.h"

namespace rv {

void cannot_assign(PyObject* value, const char* class_name) {
  PyObject *type, *cause, *tb;
  PyErr_Fetch(&type, &cause, &tb);
  PyErr_NormalizeException(&type, &cause, &tb);
  // PyErr_Fetch returns the traceback separately, so it is attached to the exception here.
  if (tb && cause) PyException_SetTraceback(cause, tb);
  Py_XDECREF(tb);
  Py_XDECREF(type);
  py::object held_cause = py::reinterpret_steal<py::object>(cause);
  py::object text = checked(PyObject_Str(reinterpret_cast<PyObject*>(Py_TYPE(value))));
  py::object message =
      checked(PyUnicode_FromFormat("Cannot assign %U to %s", text.ptr(), class_name));
  py::object error = checked(PyObject_CallOneArg(PyExc_ValueError, message.ptr()));
  // PyException_SetContext steals the reference, hence the release.
  if (held_cause) PyException_SetContext(error.ptr(), held_cause.release().ptr());
  PyErr_SetObject(PyExc_ValueError, error.ptr());
  throw PythonError{};
}

py::object assigned_numbers(PyObject* value, const char* class_name) {
  py::object np = numpy_module();
  PyObject* converted = PyObject_CallFunctionObjArgs(np.attr("asarray").ptr(), value,
                                                     np.attr("float64").ptr(), nullptr);
  if (!converted) cannot_assign(value, class_name);
  return py::reinterpret_steal<py::object>(converted);
}

}  // namespace rv
