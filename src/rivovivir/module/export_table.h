// The module's C-level export table: the two trampolines the solver
// library calls, as capsules named by their C signatures.
#pragma once

#include "module/api.h"

namespace rv {

void fill_export_table(PyObject* module);

}  // namespace rv
