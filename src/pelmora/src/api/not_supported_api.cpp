// Entry points whose work arrives with later parts of the library (batches).
// Each checks its handles like every other entry point and then fails with
// PMR_ERROR_NOT_SUPPORTED and "<function> is not supported yet".
#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// The failure is thrown inside guarded, so it takes the same way into the slot and the return code
// as a failure of real work. The name is joined to the text, as in "PMRgetbatch is not supported
// yet".
int not_yet(std::string& slot, const char* function) {
  return guarded(slot, [&] { fail(PMR_ERROR_NOT_SUPPORTED, function, " is not supported yet"); });
}

// A found model gets the text in its own error slot, where PMRgetmerrormsg looks; a handle that
// lookup rejects goes to handle_failure, as there is no slot to write to.
int model_not_yet(PMRmodel* model, const char* function) {
  Model* m = lookup(model);
  return m ? not_yet(m->error, function) : handle_failure(model);
}

int env_not_yet(PMRenv* env, const char* function) {
  Environment* e = lookup(env);
  return e ? not_yet(e->error, function) : handle_failure(env);
}

// Batches have no slot of their own here, so the text goes to the calling thread's.
int batch_not_yet(PMRbatch* batch, const char* function) {
  return is_live(batch) ? not_yet(thread_error(), function) : handle_failure(batch);
}

}  // namespace

extern "C" {

int PMRoptimizebatch(PMRmodel* model, char* batchid) {
  // Writes one byte, so a non-null buffer needs room for at least the terminator.
  if (batchid) batchid[0] = '\0';
  return model_not_yet(model, "PMRoptimizebatch");
}
int PMRgetbatch(PMRenv* env, const char*, PMRbatch** batchP) {
  // Cleared even though the call fails, so the caller never holds an unset batch pointer.
  if (batchP) *batchP = nullptr;
  return env_not_yet(env, "PMRgetbatch");
}
PMRenv* PMRgetbatchenv(PMRbatch* batch) {
  is_live(batch);
  return nullptr;
}
// The outputs are unnamed and never written: the caller's variables keep their values.
int PMRgetbatchattrflags(PMRbatch* batch, const char*, int*) { return batch_not_yet(batch, "PMRgetbatchattrflags"); }
int PMRgetbatchintattr(PMRbatch* batch, const char*, int*) { return batch_not_yet(batch, "PMRgetbatchintattr"); }
int PMRgetbatchstrattr(PMRbatch* batch, const char*, const char**) {
  return batch_not_yet(batch, "PMRgetbatchstrattr");
}
int PMRabortbatch(PMRbatch* batch) { return batch_not_yet(batch, "PMRabortbatch"); }
int PMRretrybatch(PMRbatch* batch) { return batch_not_yet(batch, "PMRretrybatch"); }
int PMRdiscardbatch(PMRbatch* batch) { return batch_not_yet(batch, "PMRdiscardbatch"); }
int PMRupdatebatch(PMRbatch* batch) { return batch_not_yet(batch, "PMRupdatebatch"); }
int PMRgetbatchjsonsolution(PMRbatch* batch, char** jsonP) {
  // Null here means a caller that passes the result to PMRfree regardless does no harm.
  if (jsonP) *jsonP = nullptr;
  return batch_not_yet(batch, "PMRgetbatchjsonsolution");
}
int PMRwritebatchjsonsolution(PMRbatch* batch, const char*) {
  return batch_not_yet(batch, "PMRwritebatchjsonsolution");
}
int PMRfreebatch(PMRbatch* batch) { return batch_not_yet(batch, "PMRfreebatch"); }

}  // extern "C"
