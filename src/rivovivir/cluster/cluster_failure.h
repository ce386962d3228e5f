// How the cluster batch service reports a failure: a library error code and
// the text that the library keeps as the failed call's message.
#pragma once

#include "module/api.h"

#include <string>

namespace rv::cluster {

struct Failure {
  int code;
  std::string message;
};

[[noreturn]] inline void fail(int code, std::string message) { throw Failure{code, std::move(message)}; }

// Whether a Python error is an interruption of the program (a
// KeyboardInterrupt or SystemExit), which a wait for the scheduler lets
// through rather than turn into a failure.
bool is_interruption(py::error_already_set& e);

// "TypeName: text" of a Python exception object (just the type name when
// its text is empty). Never throws; a failure on the way gives a fixed text.
std::string exception_text(PyObject* exc);

// The text of the pending Python exception, which is cleared.
std::string pending_exception_text();

// The current C++ exception (inside a catch block) as a Failure: a Failure
// as it is, a Python exception (pending, or in a py::error_already_set) as
// PMR_ERROR_INTERNAL with its text. Leaves no Python exception pending.
Failure current_failure();

// Shown in messages: the ID in quotes when it is a plain word of at most 64
// printable characters, else "(not a batch ID)".
std::string shown_id(const std::string& id);

// "SUBMITTED", "COMPLETED", ... of a batch status.
const char* status_name(int status);

}  // namespace rv::cluster
