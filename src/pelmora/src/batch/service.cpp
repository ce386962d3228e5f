/*
 * Chooses where batch requests go and adapts a C function table to the Service interface. An empty
 * manager parameter in the environment leads service_for to the embedded service; otherwise it
 * reads the one registered service under the registration lock. Callers get a shared pointer, so a
 * service replaced through register_service lives on until its last holder lets go. Calls on the
 * service run outside that lock.
 */
#include "batch/service.h"

#include <cstdlib>
#include <mutex>

#include "batch/embedded_service.h"
#include "core/errors.h"
#include "core/fork_locks.h"

namespace pelmora::batch {
namespace {

// A service registered through the C table: each call goes to its function,
// and its failure text becomes the message of the failed call.
class RegisteredService : public Service {
 public:
  explicit RegisteredService(const PMRbatchservice& table) : t_(table) {}

  std::string submit(Model&, PMRmodel* handle) override {
    char id[PMR_MAX_STRLEN] = {};
    call("submit", t_.submit, handle, id);
    id[PMR_MAX_STRLEN - 1] = '\0';
    if (!id[0]) fail(PMR_ERROR_INTERNAL, "The batch service gave no ID for the request");
    return id;
  }
  RequestState query(PMRenv* env, const std::string& id) override {
    RequestState s;
    char text[PMR_MAX_STRLEN] = {};
    // The status and error code keep their defaults if the function leaves them alone. It may fill
    // the whole text buffer, so the last byte is set to zero before the text is read.
    call("query", t_.query, env, id.c_str(), &s.status, &s.error_code, text);
    text[PMR_MAX_STRLEN - 1] = '\0';
    s.error_message = text;
    return s;
  }
  void abort(PMRenv* env, const std::string& id) override { call("abort", t_.abort, env, id.c_str()); }
  void retry(PMRenv* env, const std::string& id) override { call("retry", t_.retry, env, id.c_str()); }
  void discard(PMRenv* env, const std::string& id) override { call("discard", t_.discard, env, id.c_str()); }
  std::string solution(PMRenv* env, const std::string& id) override {
    char* json = nullptr;
    call("solution", t_.solution, env, id.c_str(), &json);
    if (!json) fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The batch service gave no solution");
    // The guard takes the buffer before the string copy, which may throw. It releases with
    // std::free, so the service must allocate with malloc or a compatible function.
    std::unique_ptr<char, void (*)(void*)> owned(json, std::free);
    return std::string(json);
  }

 private:
  // Calls function(usrdata, args..., errmsg) and turns a failure into a Failure.
  template <class Function, class... Args>
  void call(const char* what, Function function, Args... args) {
    // Gaps in the table show up only here, per call, so a table with null functions can still be
    // registered.
    if (!function) fail(PMR_ERROR_NOT_SUPPORTED, "The batch service cannot ", what, " requests");
    char errmsg[PMR_MAX_STRLEN] = {};
    int rc = function(t_.usrdata, args..., errmsg);
    if (rc == 0) return;
    errmsg[PMR_MAX_STRLEN - 1] = '\0';
    if (errmsg[0]) throw Failure(rc, errmsg);
    fail(rc, "The batch service failed to ", what, " the request (code ", rc, ")");
  }

  PMRbatchservice t_;
};

struct Registration {
  std::mutex lock;
  std::shared_ptr<Service> service;
};

Registration& registration() {
  static Registration* r = new Registration();  // never destroyed: batch calls may come during exit
  return *r;
}
const bool kHeldAcrossFork = (hold_across_fork(ForkRank::BatchRegistration, registration().lock), true);

}  // namespace

std::shared_ptr<Service> service_for(const Environment& env) {
  const std::string& manager = env.params.get_str(P_THManager);
  if (manager.empty()) return embedded_service();
  Registration& r = registration();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.service)
    fail(PMR_ERROR_NOT_SUPPORTED, "No batch service is registered to reach the batch manager '", manager, "'");
  return r.service;
}

void register_service(const PMRbatchservice* table) {
  std::shared_ptr<Service> service;
  if (table) service = std::make_shared<RegisteredService>(*table);
  Registration& r = registration();
  std::lock_guard<std::mutex> g(r.lock);
  // The swap leaves the old service in the local pointer, which was declared before the guard and
  // so is released after the unlock: its destructor never runs under the lock.
  r.service.swap(service);
}

const char* status_name(int status) {
  switch (status) {
    case PMR_BATCH_CREATED: return "CREATED";
    case PMR_BATCH_SUBMITTED: return "SUBMITTED";
    case PMR_BATCH_ABORTED: return "ABORTED";
    case PMR_BATCH_FAILED: return "FAILED";
    case PMR_BATCH_COMPLETED: return "COMPLETED";
  }
  return "unknown";
}

}  // namespace pelmora::batch
