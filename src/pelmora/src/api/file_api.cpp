// Files: models read into new models, data read into and written from models,
// parameter files, and the tests of what a file name denotes.
#include "api/handles.h"
#include "files/file_io.h"
#include "files/file_kind.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// For use inside a body run by on_env or on_model: fail leaves by an exception, which guarded
// turns into the return code and the kept text.
const char* checked_name(const char* filename) {
  if (!filename) fail(PMR_ERROR_NULL_ARGUMENT, "NULL file name");
  return filename;
}

}  // namespace

extern "C" {

int PMRreadmodel(PMRenv* env, const char* filename, PMRmodel** modelP) {
  if (modelP) *modelP = nullptr;
  // The remaining arguments are checked inside the body, so their failures are kept on the
  // environment. *modelP was cleared beforehand and is set only once the model is read and
  // registered, with env as its creator.
  return on_env(env, [&](Environment& e) {
    const char* name = checked_name(filename);
    if (!modelP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL model pointer");
    if (!e.started) fail(PMR_ERROR_INVALID_ARGUMENT, "The environment has not been started");
    *modelP = register_model(files::read_model_file(e, name).release(), env);
  });
}

// Reads into the existing model, whose handle stays the same; on_model refuses while another
// thread is solving it.
int PMRread(PMRmodel* model, const char* filename) {
  return on_model(model, [&](Model& m) { files::read_into_model(m, checked_name(filename)); });
}

int PMRwrite(PMRmodel* model, const char* filename) {
  return on_model(model, [&](Model& m) { files::write_from_model(m, checked_name(filename)); });
}

// A null name gives 0, not an error, and no text is kept.
int PMRismodelfile(const char* filename) {
  return filename && files::is_model_file(files::file_type(filename).kind) ? 1 : 0;
}

int PMRisattrfile(const char* filename) {
  return filename && files::is_attribute_file(files::file_type(filename).kind) ? 1 : 0;
}

int PMRreadparams(PMRenv* env, const char* filename) {
  return on_env(env, [&](Environment& e) { files::read_params(e, checked_name(filename)); });
}

int PMRwriteparams(PMRenv* env, const char* filename) {
  return on_env(env, [&](Environment& e) { files::write_params(e, checked_name(filename)); });
}

}  // extern "C"
