// The help texts that paramHelp() prints, one per documented parameter.
#pragma once

#include "module/api.h"

namespace rv {

// A new dict from each documented parameter's name (the library's
// spelling) to its help text, filled in the fixed topic order.
py::object param_help_table();

}  // namespace rv
