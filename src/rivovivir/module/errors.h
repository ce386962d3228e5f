// Error plumbing used by the function objects and the start-up code.
#pragma once

#include "module/api.h"

namespace rv {

// Raises PelmoraError(code, argument) as the pending exception (argument: a
// text or an owner object; null when making the text failed).
void raise_pelmora_error(long code, PyObject* argument);

// Adds a traceback entry "funcname" at file:line to the pending exception.
void add_traceback(const char* funcname, const char* file, int line);

}  // namespace rv
