// Batch: a local handle on one batch request, followed by its ID. The
// class, its construction and disposal; the requests to the batch service
// are in batch_requests.cpp, the attribute sugar in batch_attrs.cpp.
#include "cluster/service_table.h"
#include "core/env.h"
#include "core/extern.h"
#include "core/handles.h"
#include "core/pelmora.h"
#include "model/batches/batch_fields.h"
#include "module/errors.h"
#include "module/registry.h"

namespace rv {
namespace {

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

// Every name in this table has its body in an RV_MEMBER labelled "Batch.<name>": construction,
// disposal and copying below, the attribute, equality, text and dir() members in batch_attrs.cpp,
// the service requests in batch_requests.cpp. Keep the table and those labels in step.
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
        {Binding::Method, "__copy__"},
        {Binding::Method, "__deepcopy__"},
    },
};
// Must stay below kBatchClass: objects at namespace scope in one source file are initialized in
// the order of their definitions.
const ClassRegistration kRegistration(kBatchClass);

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

// Drops the three fields: the request itself stays with the service.
void clear_fields(PyObject* self) {
  // None reads the same as a field that was never set, so after this live_batch raises, batch_env
  // gives null and __del__ returns early.
  set_batch_field(self, RV_STR("_cenv"), Py_None);
  set_batch_field(self, RV_STR("_uenv"), Py_None);
  set_batch_field(self, RV_STR("_cbatch"), Py_None);
}

// Looks the request up by ID and keeps the library handle, its environment and the Python
// environment object. The fields are filled in last, so a failure on the way leaves an object that
// counts as closed.
RV_MEMBER(batch_dunder_init, "Batch.__init__", "(self, batchID, env=None)", nullptr) {
  PyObject* self = a.raw(0);
  // From here until the handle is stored, any exception leaves _cbatch as None, and __del__ then
  // has nothing to dispose.
  set_batch_field(self, RV_STR("_cbatch"), Py_None);
  // The ID goes through str(), so an ID given as the int 123 is looked up as "123".
  py::object id_text = checked(PyObject_Str(a.raw(1)));
  LibraryText id(id_text.ptr());
  py::object env = py::reinterpret_borrow<py::object>(a.raw(2));
  // The environment chosen here is also the one stored in _uenv, so a copy made later uses it
  // again even when the caller passed None.
  if (env.is_none()) env = default_env(true);
  // Comes before PMRgetbatch, the first library call here that goes to the batch service;
  // Model.optimizeBatch keeps the same order.
  register_cluster_batch_service();
  PMRbatch* batch = nullptr;
  if (int rc = PMRgetbatch(env_pointer(env.ptr()), id.c_str(), &batch)) {
    // An interruption of the batch service takes precedence over the library's error code, which
    // is only reported when nothing is raised here.
    raise_service_interruption();
    // The error is built from env and not from self, because self has no _cenv yet from which a
    // message could be read.
    throw PelmoraException(rc, env);
  }
  py::object cbatch = wrap_handle(batch);
  py::object cenv = wrap_handle(PMRgetbatchenv(batch));
  // Stored only once both handles have been wrapped, so a failure in wrapping does not leave the
  // fields half filled.
  set_batch_field(self, RV_STR("_cbatch"), cbatch.ptr());
  set_batch_field(self, RV_STR("_cenv"), cenv.ptr());
  // Keeps the Python environment object referenced while the Batch is open, and gives __copy__ the
  // environment to reuse.
  set_batch_field(self, RV_STR("_uenv"), env.ptr());
  return py::none();
}

RV_MEMBER(batch_dunder_del, "Batch.__del__", "(self)", nullptr) {
  // An object whose __init__ never ran holds nothing to free.
  if (batch_field(a.raw(0), RV_STR("_cbatch")).is_none()) return py::none();
  // Called by name, so a subclass that overrides dispose() has its own version run on collection
  // too.
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("dispose")));
  return py::none();
}

// Frees the handle and clears the fields whether or not the library call succeeds, so a failed
// free is reported once and not tried again on the same handle.
RV_MEMBER(batch_dispose, "Batch.dispose", "(self)", kDoc_dispose) {
  PyObject* self = a.raw(0);
  py::object cbatch = batch_field(self, RV_STR("_cbatch"));
  auto* batch = static_cast<PMRbatch*>(handle_pointer(cbatch.ptr()));
  // After an earlier dispose() the pointer is null: the library is not called, rc is 0 and a
  // repeated call returns None.
  int rc = batch ? PMRfreebatch(batch) : 0;
  if (!rc) {
    clear_fields(self);
    return py::none();
  }
  // The error reads its message from the batch's environment, so it is made
  // before the fields that lead there are dropped.
  raise_pelmora_error(rc, self);
  // The error is lifted out of the interpreter while the fields are cleared, since attribute
  // writes must not run with an exception pending.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  // Owning objects, so the three references are released if clear_fields throws. Any of them may
  // be null, as a fresh error often has no traceback.
  py::object held[] = {py::reinterpret_steal<py::object>(type), py::reinterpret_steal<py::object>(value),
                       py::reinterpret_steal<py::object>(traceback)};
  clear_fields(self);
  // PyErr_Restore takes over the references, hence release() rather than a plain ptr().
  PyErr_Restore(held[0].release().ptr(), held[1].release().ptr(), held[2].release().ptr());
  throw PythonError{};
}

// A copy follows the same request through a handle of its own: a shallow
// one would share the handle and free it when collected.
RV_MEMBER(batch_dunder_copy, "Batch.__copy__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  // Read through Batch.__getattr__, so copying a disposed Batch raises "Batch has already been
  // freed" here.
  py::object id = checked(PyObject_GetAttr(self, RV_STR("BatchID")));
  py::object env = batch_field(self, RV_STR("_uenv"));
  // Calling the object's own type keeps a subclass a subclass, and runs __init__, which looks the
  // request up again.
  return checked(PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(Py_TYPE(self)), id.ptr(), env.ptr(), nullptr));
}

// The memo is not used: a deep copy is the same as a shallow one, with a handle of its own and the
// environment object shared.
RV_MEMBER(batch_dunder_deepcopy, "Batch.__deepcopy__", "(self, memo)", nullptr) {
  return checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("__copy__")));
}

RV_MEMBER(batch_close, "Batch.close", "(self)", kDoc_close) {
  return checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("dispose")));
}

RV_MEMBER(batch_dunder_enter, "Batch.__enter__", "(self)", nullptr) {
  return py::reinterpret_borrow<py::object>(a.raw(0));
}

// Closes the Batch whether the with block ended normally or by an exception.
RV_MEMBER(batch_dunder_exit, "Batch.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  checked(PyObject_CallMethodNoArgs(a.raw(0), RV_STR("close")));
  // False tells Python not to swallow an exception raised in the with block.
  return py::bool_(false);
}

}  // namespace
}  // namespace rv
