/*
 * Turns whatever was thrown, from C++ or Python, into an error code with a message, and makes the
 * texts for such messages. Python's pending error is the shared state here: exception_text puts it
 * back as it found it, while pending_exception_text consumes it. current_failure draws on both.
 */
#include "cluster/cluster_failure.h"

#include <pelmora_c.h>

#include <algorithm>
#include <cstring>
#include <cxxabi.h>

namespace rv::cluster {

bool is_interruption(py::error_already_set& e) {
  return e.matches(PyExc_KeyboardInterrupt) || e.matches(PyExc_SystemExit);
}

std::string exception_text(PyObject* exc) {
  std::string out = "Unknown error";
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);  // keeps whatever was pending aside
  const char* name = Py_TYPE(exc)->tp_name;
  if (const char* dot = std::strrchr(name, '.')) name = dot + 1;
  out = name;
  if (PyObject* text = PyObject_Str(exc)) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size)) {
      if (size > 0) out += ": " + std::string(utf8, static_cast<size_t>(size));
    } else {
      PyErr_Clear();
    }
    Py_DECREF(text);
  } else {
    PyErr_Clear();
  }
  PyErr_Restore(type, value, tb);
  return out;
}

Failure current_failure() {
  try {
    // Needs an exception in flight: outside a catch block this rethrow ends the program. The
    // bad_alloc handler has to come before the one for std::exception, which would otherwise take
    // it.
    throw;
  } catch (const abi::__forced_unwind&) {
    // A thread's cancellation must run on to its end; swallowing it would abort the process.
    throw;
  } catch (const Failure& f) {
    return f;
  } catch (py::error_already_set& e) {
    return Failure{PMR_ERROR_INTERNAL, exception_text(e.value().ptr())};
  } catch (const PythonError&) {
  } catch (const PelmoraException& e) {
    std::string text = "Internal error";
    if (e.argument && PyUnicode_Check(e.argument.ptr())) {
      if (const char* utf8 = PyUnicode_AsUTF8(e.argument.ptr())) text = utf8;
      else PyErr_Clear();
    }
    return Failure{static_cast<int>(e.code), text};
  } catch (const std::bad_alloc&) {
    PyErr_Clear();
    return Failure{PMR_ERROR_OUT_OF_MEMORY, "Out of memory"};
  } catch (const std::exception& e) {
    PyErr_Clear();
    return Failure{PMR_ERROR_INTERNAL, std::string("Internal error: ") + e.what()};
  } catch (...) {
    PyErr_Clear();
    return Failure{PMR_ERROR_INTERNAL, "Internal error"};
  }
  // Reached through the empty PythonError handler: the text is then in Python's pending error.
  return Failure{PMR_ERROR_INTERNAL, pending_exception_text()};
}

std::string pending_exception_text() {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  if (!type) return "Internal error";
  // A pending value may still be null or a bare argument; normalized, it is an exception object,
  // whose type exception_text reads.
  PyErr_NormalizeException(&type, &value, &tb);
  std::string text = value ? exception_text(value) : "Internal error";
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(tb);
  return text;
}

std::string shown_id(const std::string& id) {
  // Bytes of non-ASCII text fail one of the two bounds whether char is signed or not.
  bool plain = !id.empty() && id.size() <= 64 &&
               std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127 && c != '\''; });
  return plain ? "'" + id + "'" : std::string("(not a batch ID)");
}

const char* status_name(int status) {
  switch (status) {
    case PMR_BATCH_CREATED: return "CREATED";
    case PMR_BATCH_SUBMITTED: return "SUBMITTED";
    case PMR_BATCH_ABORTED: return "ABORTED";
    case PMR_BATCH_FAILED: return "FAILED";
    case PMR_BATCH_COMPLETED: return "COMPLETED";
  }
  return "unknown";
}

}  // namespace rv::cluster
