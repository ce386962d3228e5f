// Model: submission of the model as a batch request, with the interpreter
// lock released around the library's call.
#include "cluster/service_table.h"
#include "core/extern.h"
#include "model/fields.h"
#include "module/registry.h"

#include <pelmora_c.h>

namespace rv {
namespace {

const char* const kDoc_optimizeBatch =
    "\n"
    "    ROUTINE:\n"
    "      optimizeBatch()\n"
    "\n"
    "    PURPOSE:\n"
    "      Submit the model as a batch optimization request.  Pending\n"
    "      modifications are processed first.  For a batch request the model\n"
    "      needs at least one tag (for example a variable's VTag attribute).\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The ID of the batch request, a string.\n"
    "\n"
    "    EXAMPLE:\n"
    "      x.VTag = \"x\"\n"
    "      batchid = model.optimizeBatch()\n"
    "      batch = pm.Batch(batchid)\n"
    "    ";

RV_MEMBER(model_optimizeBatch, "Model.optimizeBatch", "(self)", kDoc_optimizeBatch) {
  PyObject* self = a.raw(0);
  // Called by name, so an override in a subclass runs; if it raises, nothing is submitted.
  checked(PyObject_CallMethodNoArgs(self, RV_STR("update")));
  // Taken after update(), which runs Python code, so the handle is the current one.
  PMRmodel* model = live_model(self);
  PMRsetsignal(model);
  register_cluster_batch_service();
  char batchid[PMR_MAX_STRLEN] = {};
  // Declared outside the macros because Py_BEGIN_ALLOW_THREADS opens a block of its own, and rc is
  // needed after it.
  int rc;
  // No Python object may be touched until the lock is taken back; the call uses only the C handle
  // and the local buffer.
  Py_BEGIN_ALLOW_THREADS
  rc = PMRoptimizebatch(model, batchid);
  Py_END_ALLOW_THREADS
  if (rc) raise_service_interruption();
  check_model_call(rc, self);
  // PyBytes_FromString reads up to a NUL, so the last byte is forced to one in case the ID fills
  // the buffer.
  batchid[PMR_MAX_STRLEN - 1] = '\0';
  py::object bytes = checked(PyBytes_FromString(batchid));
  return bytes_to_string(bytes.ptr());
}

}  // namespace
}  // namespace rv
