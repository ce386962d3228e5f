// Batch requests: submission, batch objects by ID, and the calls that go
// to the batch service (batch/service.h).
#include <cstring>

#include "api/handles.h"
#include "files/compressed_stream.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// A call on the request, after which the batch object's values are refreshed.
template <class Action>
int on_request(PMRbatch* batch, Action action) {
  // `action` is a pointer to a Service member such as abort or retry, called with the request's
  // own environment handle and ID.
  return on_batch(batch, [&](batch::Request& r) {
    (r.service.get()->*action)(r.env_handle, r.id);
    // Reached only when the action succeeded; after a failed one the batch object keeps the values
    // of its last refresh.
    r.state = r.service->query(r.env_handle, r.id);
  });
}

}  // namespace

extern "C" {

int PMRsetbatchservice(const PMRbatchservice* service) {
  // There is no environment or model in this call, so a failure is reported in the thread's error
  // text.
  return guarded(thread_error(), [&] { batch::register_service(service); });
}

int PMRoptimizebatch(PMRmodel* handle, char* batchid) {
  // Done before the handle is looked at, so the caller finds an empty ID even when the model
  // handle is bad.
  if (batchid) batchid[0] = '\0';
  return on_model(handle, [&](Model& m) {
    if (!batchid) fail(PMR_ERROR_NULL_ARGUMENT, "NULL batch ID buffer");
    m.solve_hooks.take_signal_arm();  // nothing runs on this thread that Ctrl-C could stop
    // Pending changes are applied before the submission, so that the service gets the model as the
    // caller has built it.
    m.update();
    std::string id = batch::service_for(m.env())->submit(m, handle);
    // The terminating zero needs room too: the longest ID accepted has PMR_MAX_STRLEN - 1
    // characters, which fills a buffer of PMR_MAX_STRLEN exactly.
    if (id.size() >= PMR_MAX_STRLEN) fail(PMR_ERROR_INTERNAL, "The batch ID is too long");
    std::memcpy(batchid, id.c_str(), id.size() + 1);
  });
}

int PMRgetbatch(PMRenv* env, const char* batchid, PMRbatch** batchP) {
  if (batchP) *batchP = nullptr;
  return on_env(env, [&](Environment& e) {
    if (!batchid || !batchP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL batch ID or batch pointer");
    if (!e.started) fail(PMR_ERROR_INVALID_ARGUMENT, "The environment has not been started");
    // The unique_ptr owns the request until it is released for registration. If the query below
    // fails, the request is freed, no handle exists and *batchP stays NULL.
    auto request = std::make_unique<batch::Request>();
    request->env = Environment::copy_of(e);
    request->id = batchid;
    request->service = batch::service_for(e);
    // The environment's handle is not registered yet: the service sees the caller's.
    request->state = request->service->query(env, request->id);
    *batchP = register_batch(request.release());
  });
}

// The returned handle belongs to the batch object and is retired by PMRfreebatch, so it must not
// be used after that.
PMRenv* PMRgetbatchenv(PMRbatch* batch) {
  batch::Request* request = lookup(batch);
  return request ? request->env_handle : nullptr;
}

int PMRabortbatch(PMRbatch* batch) { return on_request(batch, &batch::Service::abort); }
int PMRretrybatch(PMRbatch* batch) { return on_request(batch, &batch::Service::retry); }

int PMRdiscardbatch(PMRbatch* batch) {
  // No query follows, unlike abort and retry, so the state keeps its last values. The local object
  // remains and still has to be released with PMRfreebatch.
  return on_batch(batch, [](batch::Request& r) { r.service->discard(r.env_handle, r.id); });
}

int PMRupdatebatch(PMRbatch* batch) {
  return on_batch(batch, [](batch::Request& r) { r.state = r.service->query(r.env_handle, r.id); });
}

int PMRgetbatchjsonsolution(PMRbatch* batch, char** jsonP) {
  if (jsonP) *jsonP = nullptr;
  return on_batch(batch, [&](batch::Request& r) {
    if (!jsonP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL text pointer");
    *jsonP = caller_text(r.service->solution(r.env_handle, r.id));
  });
}

int PMRwritebatchjsonsolution(PMRbatch* batch, const char* filename) {
  return on_batch(batch, [&](batch::Request& r) {
    if (!filename) fail(PMR_ERROR_NULL_ARGUMENT, "NULL file name");
    // The solution is fetched before the file is opened, so a failed fetch does not touch a file
    // of that name.
    std::string json = r.service->solution(r.env_handle, r.id);
    files::OutputFile out(filename, files::file_type(filename).compression);
    out << json << "\n";
    // Closed inside the guarded body and not left to the destructor, so that a failure raised
    // while closing can become the return code.
    out.close();
  });
}

int PMRfreebatch(PMRbatch* batch) {
  batch::Request* request = lookup(batch);
  if (!request) return handle_failure(batch);
  // Both handles are retired before the request is deleted, so no later lookup can reach freed
  // memory. The environment handle is read from the request and must be taken while it still
  // exists. Freeing the same batch again ends in handle_failure above.
  retire(request->env_handle);
  retire(batch);
  delete request;
  return 0;
}

}  // extern "C"
