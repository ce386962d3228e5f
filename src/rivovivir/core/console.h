// Output to standard output through the interpreter's print, so that a
// redirected sys.stdout receives it.
#pragma once

#include "module/api.h"

#include <initializer_list>

namespace rv {

// print(*values): the values separated by spaces, then a newline.
void print_values(std::initializer_list<py::handle> values);

}  // namespace rv
