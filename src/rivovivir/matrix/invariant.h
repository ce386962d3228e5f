// Internal invariants of the matrix classes, checked as assert statements
// are: AssertionError without text, and no test at all when the
// interpreter runs with optimisation (-O).
#pragma once

#include "module/api.h"

namespace rv {

// sys.flags.optimize is nonzero.
bool assertions_disabled();

inline void check_invariant(bool holds) {
  if (holds || assertions_disabled()) return;
  PyErr_SetNone(PyExc_AssertionError);
  throw PythonError{};
}

}  // namespace rv
