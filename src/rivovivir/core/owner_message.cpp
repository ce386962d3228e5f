#include "core/owner_message.h"

namespace rv {

py::object owner_message(PyObject* owner) {
  // Filled in once the library's message calls are available.
  return py::none();
}

}  // namespace rv
