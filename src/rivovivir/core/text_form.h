// Text forms (repr and str) of the module's objects never raise: one that
// cannot be built shows why in its place. What it reads may be out of reach
// (the model is being solved on another thread, or a signal handler runs
// while the main thread waits for a solve), a field may hold a foreign
// object, a subclass's override may fail.
#pragma once

#include "module/api.h"

namespace rv {

// Takes the pending error of a failed text form: its text, or its type's
// name when the text is empty or cannot be made; the error is cleared. An
// error that is no Exception (KeyboardInterrupt or SystemExit from a signal
// handler) stays pending and is thrown on.
py::object failure_text();

// "<head (reason)>".
py::object text_with_reason(const std::string& head, const py::object& reason);

// build(), or fallback(reason) when it fails with an Exception.
template <class Build, class Fallback>
py::object text_or(Build&& build, Fallback&& fallback) {
  try {
    return build();
  } catch (...) {
    set_error_from_current_exception();
  }
  py::object reason = failure_text();
  return fallback(reason);
}

// build(), or "<head (reason)>" when it fails.
template <class Build>
py::object text_form(const char* head, Build&& build) {
  return text_or(std::forward<Build>(build),
                 [&](const py::object& reason) { return text_with_reason(head, reason); });
}

}  // namespace rv
