#include "model/trampolines.h"

namespace rv {

// The library calls these during a solve and for each log line; they are
// entered in the module's export table at start-up.
int callbackstub(void* /*model*/, void* /*cbdata*/, int /*where*/, void* /*usrdata*/) { return 0; }

int logcallbackstub(char* /*msg*/, void* /*usrdata*/) { return 0; }

}  // namespace rv
