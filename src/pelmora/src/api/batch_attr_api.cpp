// Batch attributes: their names, flags and the values a batch object holds
// as of its last refresh.
#include "api/handles.h"
#include "attrs/attr_table.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// The batch attribute named, which must be of `type`.
int typed_attr(const char* name, int type) {
  // Tested here so that the getters can pass the caller's name straight in; they need no NULL
  // check of their own for it.
  if (!name) fail(PMR_ERROR_NULL_ARGUMENT, "NULL attribute name");
  int id = find_batch_attr(name);
  if (id < 0) fail(PMR_ERROR_UNKNOWN_ATTRIBUTE, "Unknown batch attribute '", name, "'");
  // The message uses the spelling from the table, not the caller's. Asking for a string attribute
  // with PMR_TYPE_INT gives "is not of type int".
  if (batch_attr_spec(id).type != type)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Batch attribute '", batch_attr_spec(id).name, "' is not of type ",
         type == PMR_TYPE_INT ? "int" : "string");
  return id;
}

}  // namespace

extern "C" {

// Returns the count itself and no error code; an environment that on_env refuses gives 0.
int PMRgetnumbatchattributes(PMRenv* env) {
  int n = 0;
  on_env(env, [&](Environment&) { n = BA_COUNT; });
  return n;
}

int PMRgetbatchattrname(PMRenv* env, int i, const char** attrnameP) {
  return on_env(env, [&](Environment&) {
    if (!attrnameP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL name pointer");
    if (i < 0 || i >= BA_COUNT) fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Index ", i, " out of range for batch attributes");
    *attrnameP = batch_attr_spec(i).name;
  });
}

// Looks the name up directly instead of through typed_attr, since an attribute of either type is
// acceptable and its type is part of the answer.
int PMRgetbatchattrflags(PMRbatch* batch, const char* attrname, int* flagsP) {
  return on_batch(batch, [&](batch::Request&) {
    if (!attrname || !flagsP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL attribute name or flags pointer");
    int id = find_batch_attr(attrname);
    if (id < 0) fail(PMR_ERROR_UNKNOWN_ATTRIBUTE, "Unknown batch attribute '", attrname, "'");
    // Every batch attribute reports on the request: none can be written.
    *flagsP = batch_attr_spec(id).type | PMR_BATCHATTR_READONLY;
  });
}

int PMRgetbatchintattr(PMRbatch* batch, const char* attrname, int* valueP) {
  return on_batch(batch, [&](batch::Request& r) {
    int id = typed_attr(attrname, PMR_TYPE_INT);
    // typed_attr has left only int attributes at this point, and whatever is not BA_BatchStatus is
    // answered with the error code. A further int attribute would need its own case here. The
    // service is not asked; PMRupdatebatch does that.
    if (!valueP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value pointer");
    *valueP = id == BA_BatchStatus ? r.state.status : r.state.error_code;
  });
}

// The pointer leads into the request itself. The ID lasts until PMRfreebatch, but the error
// message may change or move whenever the state is refreshed by an update, abort or retry, so
// callers should copy it before such a call.
int PMRgetbatchstrattr(PMRbatch* batch, const char* attrname, const char** valueP) {
  return on_batch(batch, [&](batch::Request& r) {
    int id = typed_attr(attrname, PMR_TYPE_STRING);
    if (!valueP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value pointer");
    *valueP = id == BA_BatchID ? r.id.c_str() : r.state.error_message.c_str();
  });
}

}  // extern "C"
