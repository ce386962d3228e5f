// What the reports and the model listing share: Python's %-formatting and
// the sending of lines through the model's own `message` and
// `_splitlongmessage`, looked up on the instance at each call.
#pragma once

#include "module/api.h"

#include <initializer_list>

namespace rv {

// format % (args...), as the interpreter formats it. Args are borrowed.
py::object percent(const char* format, std::initializer_list<PyObject*> args);

// model.message(line).
void send_line(PyObject* model, PyObject* line);
void send_line(PyObject* model, const char* line);

// model._splitlongmessage(text), or with the separators `sep`.
void send_wrapped(PyObject* model, PyObject* text, const char* sep = nullptr);

// A model attribute read through attribute sugar (model.<name>).
py::object sugar(PyObject* obj, const char* name);

}  // namespace rv
