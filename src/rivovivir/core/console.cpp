/*
 * Packs the values into an argument tuple holding its own references, then calls `print` with it.
 */
#include "core/console.h"

namespace rv {

void print_values(std::initializer_list<py::handle> values) {
  py::object print = global("print");
  py::tuple args(values.size());
  size_t i = 0;
  for (py::handle v : values) args[i++] = py::reinterpret_borrow<py::object>(v);
  checked(PyObject_Call(print.ptr(), args.ptr(), nullptr));
}

}  // namespace rv
