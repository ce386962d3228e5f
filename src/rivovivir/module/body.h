// The module body: every top-level statement of the module, in order.
#pragma once

namespace rv {

// Runs the body; `line` receives the source line of the statement running,
// for the traceback entry of a failure. Throws PythonError.
void run_module_body(int& line);

}  // namespace rv
