// Model: the model's one output channel. Every line a Model prints goes to
// the log of the model's own environment through `message`; long texts
// are first cut into lines of bounded width.
#include "core/extern.h"
#include "model/fields.h"
#include "module/registry.h"

namespace rv {

namespace {

const char* const kDoc_message =
    "\n"
    "    ROUTINE:\n"
    "      message(msg)\n"
    "\n"
    "    PURPOSE:\n"
    "      Write a line of text to the model's log.  A line break is added at\n"
    "      the end.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      msg (string): The text to write\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.message(\"Starting the second phase\")\n"
    "    ";

RV_MEMBER(model_message, "Model.message", "(self, msg)", kDoc_message) {
  PMRmodel* model = live_model(a.raw(0));
  py::object line = checked(PyNumber_Add(a.raw(1), RV_STR("\n")));
  LibraryText text(line.ptr());
  PMRmsg(PMRgetenv(model), text.c_str());
  return py::none();
}

// The last position p with start <= p < end of any character of `sep` in
// `text`, or -1.
Py_ssize_t last_separator(PyObject* text, PyObject* sep, Py_ssize_t start, Py_ssize_t end) {
  Py_ssize_t best = -1;
  for (Py_ssize_t i = 0, n = PyUnicode_GET_LENGTH(sep); i < n; ++i) {
    Py_ssize_t p = PyUnicode_FindChar(text, PyUnicode_READ_CHAR(sep, i), start, end, -1);
    if (p == -2) throw PythonError{};
    if (p > best) best = p;
  }
  return best;
}

void send_piece(PyObject* self, PyObject* piece) {
  checked(PyObject_CallMethodOneArg(self, RV_STR("message"), piece));
}

// Lines of at most `length` characters, each cut at the last separator of
// its window and stripped, the rest sent as it is. A window with no
// separator after its start is cut at its full width, so a long run of
// characters without a separator still goes out, in order, and the loop
// always advances.
RV_MEMBER(model_internal_splitlongmessage, "Model._splitlongmessage",
          "(self, longstring, sep=' ', length=90)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* text = a.raw(1);
  PyObject* sep = a.raw(2);
  live_model(self);
  if (!PyUnicode_Check(text)) raise(PyExc_TypeError, "longstring must be a str");
  if (!PyUnicode_Check(sep)) raise(PyExc_TypeError, "sep must be a str");
  Py_ssize_t length = PyLong_AsSsize_t(a.raw(3));
  if (length == -1 && PyErr_Occurred()) throw PythonError{};
  // A window of no width would never advance.
  if (length < 1) raise(PyExc_ValueError, "length must be at least 1");
  Py_ssize_t total = PyUnicode_GET_LENGTH(text);
  Py_ssize_t start = 0;
  Py_ssize_t end = length;
  while (end < total) {
    if (PyUnicode_GET_LENGTH(sep) == 0) raise(PyExc_ValueError, "max() arg is an empty sequence");
    Py_ssize_t cut = last_separator(text, sep, start, end);
    if (cut <= start) cut = end;
    py::object piece = checked(PyUnicode_Substring(text, start, cut));
    py::object stripped = checked(PyObject_CallMethodNoArgs(piece.ptr(), RV_STR("strip")));
    send_piece(self, stripped.ptr());
    start = cut;
    end = cut + length;
  }
  if (start < total) {
    py::object rest = checked(PyUnicode_Substring(text, start, total));
    send_piece(self, rest.ptr());
  }
  return py::none();
}

}  // namespace
}  // namespace rv
