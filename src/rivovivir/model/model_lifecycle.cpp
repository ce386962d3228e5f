// Model: submission of the model as a batch request.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Declares the Python-facing member Model.optimizeBatch through RV_MEMBER, which ties a C++
// identifier to a dotted name, a signature string and the help text. The body raises
// NotImplementedError with the dotted name as its message, so a call submits no request and yields
// no batch ID.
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
  raise(PyExc_NotImplementedError, "Model.optimizeBatch");
}

}  // namespace
}  // namespace rv
