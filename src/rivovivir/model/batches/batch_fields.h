// The fields of a Batch (_cbatch, _cenv, _uenv) and the checks its members
// share. Fields are read from the instance dictionary, never through the
// attribute sugar, so a missing one (an object whose construction stopped
// early) reads as None instead of reaching the library.
#pragma once

#include "cluster/service_table.h"
#include "module/api.h"

#include <pelmora_c.h>

namespace rv {

py::object batch_field(PyObject* self, PyObject* name);
void set_batch_field(PyObject* self, PyObject* name, PyObject* value);

// The library batch of a live Batch; PelmoraError(0, "Batch has already
// been freed") once it is disposed.
PMRbatch* live_batch(PyObject* self);

// The library environment of a Batch, or null once it is disposed.
PMRenv* batch_env(PyObject* self);

// Raises PelmoraError(rc, batch) for a nonzero library result: the message
// is the batch environment's; or the KeyboardInterrupt (or SystemExit) that
// stopped the batch service meanwhile.
inline void check_batch_call(int rc, PyObject* self) {
  if (!rc) return;
  raise_service_interruption();
  throw PelmoraException(rc, py::reinterpret_borrow<py::object>(self));
}

}  // namespace rv
