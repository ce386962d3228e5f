// Batch: a batch optimisation request followed by its ID.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

// Defines the Python class Batch and registers it. kBatchClass gives the class name, base, help
// text and method names, and kRegistration passes that definition on during static initialisation.
// Each name in the table has an RV_MEMBER below under "Batch." plus that name, which adds the
// signature and, for the methods without double underscores, a help text. Every member body raises
// NotImplementedError with its own qualified name; none reads its arguments or keeps state.
const char* const kBatchDoc =
    "\n"
    "  Pelmora batch object.  Commonly used methods on this object are:\n"
    "    abort(): Abort the execution of the batch request\n"
    "    discard(): Discard all information related to the batch from the Fleetdesk\n"
    "    dispose(): Free the local resources of this object\n"
    "    getJSONSolution(): Get the solution of the batch request in JSON form\n"
    "    update(): Refresh all local attributes from the Fleetdesk\n"
    "\n"
    "  Batch objects have attributes that can be queried:\n"
    "    BatchErrorCode: Last error code\n"
    "    BatchErrorMessage: Last error message\n"
    "    BatchID: ID of the associated batch request\n"
    "    BatchStatus: Status of the batch object\n"
    "\n"
    "  Additional help can be obtained on any of these methods, for example\n"
    "  with help(Batch.abort).\n"
    "  ";

// The table and the RV_MEMBER entries are two separate lists tied together only by the name
// strings. Adding, renaming or removing a method means changing both, and the string given to
// raise as well.
const ClassDef kBatchClass{
    "Batch",
    nullptr,
    {"object"},
    kBatchDoc,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "__del__"},
        {Binding::Method, "dispose"},
        {Binding::Method, "close"},
        {Binding::Method, "__enter__"},
        {Binding::Method, "__exit__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "abort"},
        {Binding::Method, "retry"},
        {Binding::Method, "discard"},
        {Binding::Method, "update"},
        {Binding::Method, "getJSONSolution"},
        {Binding::Method, "writeJSONSolution"},
    },
};
// Has to stay below kBatchClass: within one source file, namespace-scope objects are initialised
// in the order of their definitions, so the definition is complete when this constructor receives
// it.
const ClassRegistration kRegistration(kBatchClass);

// The wording keeps dispose() apart from discard(): this text speaks of local resources only, that
// one of the data on the Fleetdesk. Keep the distinction when editing either.
const char* const kDoc_dispose =
    "\n"
    "    ROUTINE:\n"
    "      dispose()\n"
    "\n"
    "    PURPOSE:\n"
    "      Free the local resources associated with this Batch object.  The\n"
    "      batch request itself stays on the Fleetdesk.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch.dispose()\n"
    "    ";

// Refers to dispose() for its meaning, so a change to that text has to be checked against this
// one.
const char* const kDoc_close =
    "\n"
    "    ROUTINE:\n"
    "      close()\n"
    "\n"
    "    PURPOSE:\n"
    "      Free the local resources associated with this Batch object; the same\n"
    "      as dispose().\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      batch.close()\n"
    "    ";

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

// The example calls update() before it reads BatchStatus because the help of update() describes
// the attributes as local copies.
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

// env may be left out and is then None. As the exception leaves the constructor call, the caller
// gets no Batch object.
RV_MEMBER(batch_dunder_init, "Batch.__init__", "(self, batchID, env=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__init__");
}

// Python comes here only when normal lookup fails, so the methods named in the table do not pass
// through. hasattr() and getattr() with a default absorb only AttributeError, so the exception
// raised here goes on to their caller.
RV_MEMBER(batch_dunder_getattr, "Batch.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__getattr__");
}

// Unlike __getattr__, this is called for each assignment to an attribute of an instance, whether
// or not the name exists. It raises before anything is stored.
RV_MEMBER(batch_dunder_setattr, "Batch.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__setattr__");
}

// Python also runs __del__ on an object whose __init__ raised, because the object already exists
// by then. An exception from here cannot reach a caller; the interpreter reports it as unraisable
// and carries on.
RV_MEMBER(batch_dunder_del, "Batch.__del__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__del__");
}

RV_MEMBER(batch_dispose, "Batch.dispose", "(self)", kDoc_dispose) {
  raise(PyExc_NotImplementedError, "Batch.dispose");
}

RV_MEMBER(batch_close, "Batch.close", "(self)", kDoc_close) {
  raise(PyExc_NotImplementedError, "Batch.close");
}

// When __enter__ raises, the body of the with statement is not run and __exit__ is not called.
RV_MEMBER(batch_dunder_enter, "Batch.__enter__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__enter__");
}

// Python passes the three exception arguments as None when the with block ends normally, so all
// three are in the signature in either case.
RV_MEMBER(batch_dunder_exit, "Batch.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__exit__");
}

// The table has no __ne__, and Python's default one calls __eq__ and inverts the result, so !=
// arrives here too. A membership test on a list compares identity first and finds the very same
// object without this call.
RV_MEMBER(batch_dunder_eq, "Batch.__eq__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__eq__");
}

// The table has no __str__, so str() and print() end up here as well as repr().
RV_MEMBER(batch_dunder_repr, "Batch.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__repr__");
}

// Reached through dir(), which would sort whatever list it was given; the exception passes through
// it to the caller.
RV_MEMBER(batch_dunder_dir, "Batch.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__dir__");
}

RV_MEMBER(batch_abort, "Batch.abort", "(self)", kDoc_abort) {
  raise(PyExc_NotImplementedError, "Batch.abort");
}

RV_MEMBER(batch_retry, "Batch.retry", "(self)", kDoc_retry) {
  raise(PyExc_NotImplementedError, "Batch.retry");
}

RV_MEMBER(batch_discard, "Batch.discard", "(self)", kDoc_discard) {
  raise(PyExc_NotImplementedError, "Batch.discard");
}

RV_MEMBER(batch_update, "Batch.update", "(self)", kDoc_update) {
  raise(PyExc_NotImplementedError, "Batch.update");
}

RV_MEMBER(batch_getJSONSolution, "Batch.getJSONSolution", "(self)", kDoc_getJSONSolution) {
  raise(PyExc_NotImplementedError, "Batch.getJSONSolution");
}

// The only method without double underscores that takes an argument. It raises without looking at
// filename, so no file is created or overwritten.
RV_MEMBER(batch_writeJSONSolution, "Batch.writeJSONSolution", "(self, filename)", kDoc_writeJSONSolution) {
  raise(PyExc_NotImplementedError, "Batch.writeJSONSolution");
}

}  // namespace
}  // namespace rv
