// The two C functions the solver library calls back: one for solver
// callbacks during a solve, one for each log line. Both take the
// interpreter lock themselves and never let an exception escape.
#pragma once

namespace rv {

int callbackstub(void* model, void* cbdata, int where, void* usrdata);
int logcallbackstub(char* msg, void* usrdata);

}  // namespace rv
