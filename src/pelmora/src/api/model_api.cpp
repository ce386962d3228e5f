// Models: creation, copy, freeing, update, reset, lookups, extra environments.
#include <cstdlib>
#include <cstring>

#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

int PMRnewmodel(PMRenv* env, PMRmodel** modelP, const char* Pname, int numvars, const double* obj,
                const double* lb, const double* ub, const char* vtype, const char* const* varnames) {
  // Cleared before any check, so a call that fails leaves the caller with null and not a stale
  // pointer.
  if (modelP) *modelP = nullptr;
  return on_env(env, [&](Environment& e) {
    if (!modelP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL model pointer");
    if (!e.started) fail(PMR_ERROR_INVALID_ARGUMENT, "The environment has not been started");
    // The unique_ptr owns the model while its variables are added: if add_vars or update throws,
    // the half-built model is freed and *modelP stays null. Ownership is given up only in the call
    // to register_model.
    auto model = std::make_unique<Model>(e, Pname);
    // With numvars at 0 the arrays are not looked at and the model starts empty.
    if (numvars != 0) {
      model->add_vars(numvars, 0, nullptr, nullptr, nullptr, obj, lb, ub, vtype, varnames);
      // Runs before the handle is handed out, so the caller needs no PMRupdatemodel for these
      // first variables.
      model->update();
    }
    *modelP = register_model(model.release(), env);
  });
}

int PMRfreemodel(PMRmodel* handle) { return free_model(handle); }

PMRenv* PMRgetenv(PMRmodel* handle) { return own_env_handle(handle); }

// A failure shows only as a null result, because the code from on_model is dropped. The copy is
// registered under the handle from creator_env_handle, not under the one PMRgetenv returns for the
// model.
PMRmodel* PMRcopymodel(PMRmodel* handle) {
  PMRmodel* copy = nullptr;
  on_model(handle, [&](Model& m) { copy = register_model(m.clone().release(), creator_env_handle(handle)); });
  return copy;
}

int PMRupdatemodel(PMRmodel* model) {
  return on_model(model, [](Model& m) { m.update(); });
}

int PMRreset(PMRmodel* model, int clearall) {
  return on_model(model, [&](Model& m) { m.reset(clearall != 0); });
}

int PMRsetlogcallbackfunc(PMRmodel* model, PMRlogcallback cb, void* usrdata) {
  return on_model(model, [&](Model& m) { m.set_log_callback(cb, usrdata); });
}

const char* PMRgetmerrormsg(PMRmodel* handle) {
  Model* model = lookup(handle);
  // With no model to ask, the text comes from the calling thread's own error slot.
  if (!model) return thread_error().read();
  // The caller's own failure first: the model's text may be another
  // thread's by now.
  if (const char* own = model->error.own()) return own;
  // Asked before the shared text is read; a thread that may not use the model now gets the fixed
  // kModelBusy text.
  if (!model->solve_hooks.usable_here()) return kModelBusy;
  return model->error.text().c_str();
}

int PMRgetjsonsolution(PMRmodel* model, char** jsonP) {
  if (jsonP) *jsonP = nullptr;
  return on_model(model, [&](Model& m) {
    if (!jsonP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL text pointer");
    *jsonP = caller_text(m.json_solution());
  });
}

// Ends in std::free, so null does nothing, and memory from new must not be passed here.
void PMRfree(void* ptr) { std::free(ptr); }

// *indexP is written only once var_by_name has returned; if it throws, the caller's old value
// stays.
int PMRgetvarbyname(PMRmodel* model, const char* name, int* indexP) {
  return on_model(model, [&](Model& m) {
    if (!name || !indexP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL name or index pointer");
    *indexP = m.var_by_name(name);
  });
}

int PMRgetconstrbyname(PMRmodel* model, const char* name, int* indexP) {
  return on_model(model, [&](Model& m) {
    if (!name || !indexP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL name or index pointer");
    *indexP = m.constr_by_name(name);
  });
}

// Returns null when on_model or concurrent_env fails, as there is no error code in the signature.
PMRenv* PMRgetconcurrentenv(PMRmodel* model, int num) {
  PMRenv* env = nullptr;
  on_model(model, [&](Model& m) { env = handle_of(m.concurrent_env(num)); });
  return env;
}

void PMRdiscardconcurrentenvs(PMRmodel* model) {
  on_model(model, [](Model& m) { discard_envs(m.concurrent_envs()); });
}

PMRenv* PMRgetmultiobjenv(PMRmodel* model, int num) {
  PMRenv* env = nullptr;
  on_model(model, [&](Model& m) { env = handle_of(m.multiobj_env(num)); });
  return env;
}

void PMRdiscardmultiobjenvs(PMRmodel* model) {
  on_model(model, [](Model& m) { discard_envs(m.multiobj_envs()); });
}

}  // extern "C"
