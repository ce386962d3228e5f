// Handles given out through the C interface and the registry of live ones.
//
// A handle is not an address: it encodes a slot of the registry, the kind of
// object (environment, model, batch) the slot was given to, and the slot's
// generation at that time. A slot is reused once its object is gone, with its
// generation raised, so a stale handle, a handle of another kind or any other
// pointer is recognised (and refused with a code and a text) instead of
// reaching freed or foreign memory, and creating and freeing objects keeps no
// memory behind.
#pragma once

#include <cxxabi.h>

#include <functional>
#include <new>
#include <string>

#include "batch/request.h"
#include "core/errors.h"
#include "env/environment.h"
#include "model/model.h"
#include "pelmora_c.h"

namespace pelmora::api {

enum class HandleKind : unsigned { Env = 1, Model = 2, Batch = 3 };

// The handle of a new environment; one a model keeps (its own or an extra
// environment) is freed with the model only.
PMRenv* register_env(Environment* env, bool owned_by_model);
// The handle of a new model, with a handle for the model's own environment.
// `creator`: the environment the model was made on (or the one its source
// was made on, for copies and derived models); it may be freed before the
// model.
PMRmodel* register_model(Model* model, PMRenv* creator);
// Registers a batch object and its environment's handle.
PMRbatch* register_batch(batch::Request* request);

// The handle of an environment that a model keeps (its own or an extra one).
PMRenv* handle_of(Environment* env);
// The handle of a model's own environment; null for a handle that is not live.
PMRenv* own_env_handle(PMRmodel* handle);
// The handle of the environment a model was made on (possibly freed since);
// null for a handle that is not live.
PMRenv* creator_env_handle(PMRmodel* handle);
// Whether a live environment handle belongs to a model.
bool owned_by_model(PMRenv* handle);

void retire(PMRenv* handle);
void retire(PMRbatch* handle);

// Live objects behind handles, or null (the reason goes to the thread's last error).
Environment* lookup(PMRenv* handle);
Model* lookup(PMRmodel* handle);
batch::Request* lookup(PMRbatch* handle);

// A malloc'ed copy of `text` for the caller, who releases it with PMRfree.
char* caller_text(const std::string& text);

// Last failure of a call that had no valid environment or model to keep it.
ErrorText& thread_error();

// Frees a model with the handles of all its environments; a model being
// solved (through run_solve) is only retired now and freed when its solve
// returns, and a solve on another thread is asked to stop. Fails like a
// lookup for a handle that is not live.
int free_model(PMRmodel* handle);

// Discards a model's extra environments with their handles.
void discard_envs(std::vector<std::unique_ptr<Environment>>& envs);

// A model being solved is left to the solving thread: others get this
// failure, kept for their own thread (the model's text is the solve's).
inline constexpr const char* kModelBusy = "Must stop optimization to query results: the model is being solved";
inline int busy_failure(Model& model) {
  model.error.keep_here(kModelBusy);
  return PMR_ERROR_OPTIMIZATION_IN_PROGRESS;
}

// Runs body, turning every exception into a code and a text given to
// keep(text). The forced unwinding of a thread that is being ended is let
// through.
template <class Keep, class Body>
int guarded_by(Keep&& keep, Body&& body) {
  try {
    body();
    return 0;
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (const Failure& f) {
    keep(f.message());
    return f.code();
  } catch (const std::bad_alloc&) {
    keep("Out of memory");
    return PMR_ERROR_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    keep(cat("Internal error: ", e.what()));
    return PMR_ERROR_INTERNAL;
  } catch (...) {
    keep("Internal error");
    return PMR_ERROR_INTERNAL;
  }
}

// guarded_by, with the text kept in `slot`.
template <class Body>
int guarded(ErrorText& slot, Body&& body) {
  return guarded_by([&](std::string text) { slot = std::move(text); }, std::forward<Body>(body));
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
  if (!model->solve_hooks.usable_here()) return busy_failure(*model);
  return guarded(model->error, [&] { body(*model); });
}

// A call on a batch object: body(Request&); its failures go to the batch's environment.
template <class Body>
int on_batch(PMRbatch* handle, Body&& body) {
  batch::Request* request = lookup(handle);
  if (!request) return handle_failure(handle);
  return guarded(request->env->error, [&] { body(*request); });
}

// A solve, a tuning run, an IIS computation or a feasibility relaxation on
// a model: body(Model&), with the model kept to this thread (and the
// callbacks of its solve) until body returns. A free of the model meanwhile
// (from its own callback, a signal handler or another thread) takes effect
// when body returns.
int run_solve(PMRmodel* handle, const std::function<void(Model&)>& body);

// Asks a live model's running solve to stop; nothing for any other handle.
void request_stop(PMRmodel* handle);

}  // namespace pelmora::api
