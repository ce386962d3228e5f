// Handles given out through the C interface and the registry of live ones.
// A handle is a small slot that is never freed or reused, so a stale handle is
// recognised (it is no longer registered) instead of reaching freed memory.
#pragma once

#include <new>
#include <string>

#include "batch/request.h"
#include "core/errors.h"
#include "env/environment.h"
#include "model/model.h"
#include "pelmora_c.h"

struct PMRenv {
  pelmora::Environment* impl;
  bool owned_by_model;  // a model's own or extra environment: freed with the model
};
struct PMRmodel {
  pelmora::Model* impl;
  PMRenv* env;
  // The environment the model was made on (or the one its source was made
  // on, for copies and derived models); it may be freed before the model.
  PMRenv* creator;
};
struct PMRbatch {
  pelmora::batch::Request* impl;
};

namespace pelmora::api {

PMRenv* register_env(Environment* env, bool owned_by_model);
PMRmodel* register_model(Model* model, PMRenv* creator);
// Registers a batch object and its environment's handle.
PMRbatch* register_batch(batch::Request* request);
// The handle of an environment that a model keeps (its own or an extra one).
PMRenv* handle_of(Environment* env);
void retire(PMRenv* handle);
void retire(PMRmodel* handle);
void retire(PMRbatch* handle);
// Live objects behind handles, or null (the reason goes to the thread's last error).
Environment* lookup(PMRenv* handle);
Model* lookup(PMRmodel* handle);
batch::Request* lookup(PMRbatch* handle);

// A malloc'ed copy of `text` for the caller, who releases it with PMRfree.
char* caller_text(const std::string& text);

// Last failure of a call that had no valid environment or model to keep it.
std::string& thread_error();

// Frees a model and the handles of its environments (the model handle may be retired already).
void free_model(PMRmodel* handle, Model* model);

// A model being solved is left to the solving thread: others get this failure.
inline constexpr const char* kModelBusy = "Must stop optimization to query results: the model is being solved";
inline int busy_failure() {
  thread_error() = kModelBusy;
  return PMR_ERROR_OPTIMIZATION_IN_PROGRESS;
}

// Runs body, turning every exception into a code and a text kept in `slot`.
template <class Body>
int guarded(std::string& slot, Body&& body) {
  try {
    body();
    return 0;
  } catch (const Failure& f) {
    slot = f.message();
    return f.code();
  } catch (const std::bad_alloc&) {
    slot = "Out of memory";
    return PMR_ERROR_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    slot = cat("Internal error: ", e.what());
    return PMR_ERROR_INTERNAL;
  } catch (...) {
    slot = "Internal error";
    return PMR_ERROR_INTERNAL;
  }
}

inline int handle_failure(const void* handle) {
  return handle ? PMR_ERROR_INVALID_ARGUMENT : PMR_ERROR_NULL_ARGUMENT;
}

// A call on an environment: body(Environment&).
template <class Body>
int on_env(PMRenv* handle, Body&& body) {
  Environment* env = lookup(handle);
  if (!env) return handle_failure(handle);
  return guarded(env->error, [&] { body(*env); });
}

// A call on a model: body(Model&).
template <class Body>
int on_model(PMRmodel* handle, Body&& body) {
  Model* model = lookup(handle);
  if (!model) return handle_failure(handle);
  if (!model->solve_hooks.usable_here()) return busy_failure();
  return guarded(model->error, [&] { body(*model); });
}

// A call on a batch object: body(Request&); its failures go to the batch's environment.
template <class Body>
int on_batch(PMRbatch* handle, Body&& body) {
  batch::Request* request = lookup(handle);
  if (!request) return handle_failure(handle);
  return guarded(request->env->error, [&] { body(*request); });
}

}  // namespace pelmora::api
