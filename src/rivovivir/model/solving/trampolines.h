// The two C functions the solver library calls back: one for solver
// callbacks during a solve, one for each log line. Both take the
// interpreter lock themselves, from whatever thread the library calls, and
// never let an exception escape.
#pragma once

namespace rv {

int callbackstub(void* model, void* cbdata, int where, void* usrdata);
int logcallbackstub(char* msg, void* usrdata);

// Registers the exit hook after which the trampolines no longer enter the
// interpreter: once it is shutting down, taking the interpreter lock from
// a thread of the library could stop that thread in the middle of a solve.
// Called at start-up, before the module body registers its own hooks, so
// that it runs after them. Throws PythonError.
void guard_trampolines_at_exit();

}  // namespace rv
