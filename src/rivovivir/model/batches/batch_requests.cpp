// Batch: the requests to the batch service (abort, retry, discard, update)
// and the solution of a completed request. A disposed Batch refuses them
// before anything reaches the library.
#include "core/extern.h"
#include "model/batches/batch_fields.h"
#include "module/registry.h"

#include <cstring>
#include <memory>

namespace rv {
namespace {

const char* const kDoc_abort =
    "\n"
    "    ROUTINE:\n"
    "      abort()\n"
    "\n"
    "    PURPOSE:\n"
    "      Abort the execution of this batch request.  Its status becomes\n"
    "      PMR.BATCH_ABORTED.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch = pm.Batch(batchid)\n"
    "      batch.abort()\n"
    "    ";

const char* const kDoc_retry =
    "\n"
    "    ROUTINE:\n"
    "      retry()\n"
    "\n"
    "    PURPOSE:\n"
    "      Retry a batch request that failed or was aborted.  Its status becomes\n"
    "      PMR.BATCH_SUBMITTED again.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      if batch.BatchStatus in (PMR.BATCH_FAILED, PMR.BATCH_ABORTED):\n"
    "          batch.retry()\n"
    "    ";

const char* const kDoc_discard =
    "\n"
    "    ROUTINE:\n"
    "      discard()\n"
    "\n"
    "    PURPOSE:\n"
    "      Discard all information related to this batch request from the\n"
    "      Fleetdesk: its input data and its results, the stored solution\n"
    "      included.  Later queries of its solution fail with the error code\n"
    "      PMR.ERROR_DATA_NOT_AVAILABLE.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch.discard()\n"
    "    ";

const char* const kDoc_update =
    "\n"
    "    ROUTINE:\n"
    "      update()\n"
    "\n"
    "    PURPOSE:\n"
    "      Refresh the local copies of all batch attributes (BatchStatus and the\n"
    "      others) from the Fleetdesk.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch.update()\n"
    "      print(batch.BatchStatus)\n"
    "    ";

const char* const kDoc_getJSONSolution =
    "\n"
    "    ROUTINE:\n"
    "      getJSONSolution()\n"
    "\n"
    "    PURPOSE:\n"
    "      Retrieve the solution of a completed batch request as a JSON string.\n"
    "      The status of the request must be PMR.BATCH_COMPLETED.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The solution as a JSON string.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch.update()\n"
    "      if batch.BatchStatus == PMR.BATCH_COMPLETED:\n"
    "          print(batch.getJSONSolution())\n"
    "    ";

const char* const kDoc_writeJSONSolution =
    "\n"
    "    ROUTINE:\n"
    "      writeJSONSolution(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Write the solution of a completed batch request, as a JSON string, to\n"
    "      a file.  The status of the request must be PMR.BATCH_COMPLETED.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): Name of the file to write\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch.writeJSONSolution(\"batch-solution.json\")\n"
    "    ";

using BatchCall = int (*)(PMRbatch*);

// Common path of the four requests that need nothing but the batch. The interpreter lock stays
// held during the call, unlike in Model.optimizeBatch.
py::object request(PyObject* self, BatchCall call) {
  // live_batch runs first, as the argument of the call, so a disposed Batch raises before the
  // library is entered. self is passed on because the error message is read from the batch's
  // environment.
  check_batch_call(call(live_batch(self)), self);
  return py::none();
}

// Passes on only the library's result; PMRupdatebatch is not called afterwards from here.
RV_MEMBER(batch_abort, "Batch.abort", "(self)", kDoc_abort) { return request(a.raw(0), PMRabortbatch); }

// The status of the request is not tested here: whether it can be retried is for the library to
// judge, and a refusal arrives as a nonzero result.
RV_MEMBER(batch_retry, "Batch.retry", "(self)", kDoc_retry) { return request(a.raw(0), PMRretrybatch); }

// The counterpart of dispose(): this acts on the request at the service and leaves the local
// fields set, so the handle still has to be freed by dispose(), close() or collection.
RV_MEMBER(batch_discard, "Batch.discard", "(self)", kDoc_discard) { return request(a.raw(0), PMRdiscardbatch); }

RV_MEMBER(batch_update, "Batch.update", "(self)", kDoc_update) { return request(a.raw(0), PMRupdatebatch); }

// The library allocates the text, which is decoded into a Python string and then given back
// through PMRfree.
RV_MEMBER(batch_getJSONSolution, "Batch.getJSONSolution", "(self)", kDoc_getJSONSolution) {
  PyObject* self = a.raw(0);
  // Starts as null so that a successful call that supplies no text can be told apart below.
  char* json = nullptr;
  // Throws on a nonzero result, so the text is taken over and decoded only after success.
  check_batch_call(PMRgetbatchjsonsolution(live_batch(self), &json), self);
  // The library's text is released on every path, a failed decoding included.
  std::unique_ptr<char, void (*)(void*)> owned(json, PMRfree);
  // No text after a successful call reads as an empty string. Nothing has to be freed then, as
  // unique_ptr skips its deleter for a null pointer.
  if (!json) return py::str("");
  // The text ends at its first NUL. Under "strict", invalid UTF-8 raises UnicodeDecodeError
  // instead of being replaced.
  return checked(PyUnicode_DecodeUTF8(json, static_cast<Py_ssize_t>(std::strlen(json)), "strict"));
}

// The library writes the file itself, so the solution does not pass through a Python string as it
// does in getJSONSolution.
RV_MEMBER(batch_writeJSONSolution, "Batch.writeJSONSolution", "(self, filename)", kDoc_writeJSONSolution) {
  PyObject* self = a.raw(0);
  // Fetched before the file name is converted, so a disposed Batch is reported ahead of an
  // unusable name.
  PMRbatch* batch = live_batch(self);
  // A named local, so the converted name lives until the library call has returned.
  LibraryText filename(a.raw(1));
  check_batch_call(PMRwritebatchjsonsolution(batch, filename.c_str()), self);
  return py::none();
}

}  // namespace
}  // namespace rv
