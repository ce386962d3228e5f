/*
 * Reads the interpreter's optimisation flag afresh on each call; a missing sys.flags counts as
 * assertions enabled.
 */
#include "matrix/invariant.h"

namespace rv {

bool assertions_disabled() {
  PyObject* flags = PySys_GetObject("flags");  // borrowed
  if (!flags) return false;
  py::object optimize = checked(PyObject_GetAttr(flags, RV_STR("optimize")));
  int r = PyObject_IsTrue(optimize.ptr());
  check(r);
  return r == 1;
}

}  // namespace rv
