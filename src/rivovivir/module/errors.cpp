// Turning the module's C++ exceptions into Python exceptions, and the
// traceback entries that name the module's functions.
#include "module/api.h"
#include "module/errors.h"

#include <cstdarg>
#include <cxxabi.h>
#include <frameobject.h>

namespace rv {

PelmoraException::PelmoraException(long c, const char* text)
    : code(c), argument(py::reinterpret_steal<py::object>(PyUnicode_FromString(text))) {}

PelmoraException::PelmoraException(long c, const std::string& text)
    : code(c),
      argument(py::reinterpret_steal<py::object>(
          PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())))) {}

void raise_pelmora_error(long code, PyObject* argument) {
  PyObject* cls = nullptr;
  PyObject* dict = module_dict();
  if (dict) cls = PyDict_GetItemString(dict, "PelmoraError");  // borrowed
  if (!cls) {
    PyErr_SetString(PyExc_RuntimeError, "PelmoraError is not available");
    return;
  }
  if (!argument) return;  // the text itself failed to build; its error is pending
  PyObject* err = PyObject_CallFunction(cls, "lO", code, argument);
  if (!err) return;
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(err)), err);
  Py_DECREF(err);
}

void set_error_from_current_exception() {
  try {
    throw;
  } catch (const abi::__forced_unwind&) {
    // The interpreter is ending this thread: the unwinding must go on.
    throw;
  } catch (const PythonError&) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_SystemError, "error return without exception set");
  } catch (const PelmoraException& e) {
    raise_pelmora_error(e.code, e.argument.ptr());
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
  }
}

void raise(PyObject* exc_type, const char* text) {
  PyErr_SetString(exc_type, text);
  throw PythonError{};
}

void raise_format(PyObject* exc_type, const char* format, ...) {
  va_list vargs;
  va_start(vargs, format);
  PyErr_FormatV(exc_type, format, vargs);
  va_end(vargs);
  throw PythonError{};
}

void add_traceback(const char* funcname, const char* file, int line) {
  // Keep the pending exception aside while the frame is made.
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyCodeObject* code = PyCode_NewEmpty(file, funcname, line);
  PyObject* globals = module_dict();
  PyFrameObject* frame = nullptr;
  if (code && globals) {
    frame = PyFrame_New(PyThreadState_Get(), code, globals, nullptr);
  }
  PyErr_Restore(type, value, tb);
  if (frame) PyTraceBack_Here(frame);
  Py_XDECREF(frame);
  Py_XDECREF(code);
}

}  // namespace rv
