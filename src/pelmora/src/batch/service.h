// The batch service: where batch requests are run and kept. The C entry
// points reach it only through this interface; the library's embedded
// service and a service registered from outside (PMRsetbatchservice) both
// implement it.
#pragma once

#include <memory>
#include <string>

#include "env/environment.h"
#include "model/model.h"
#include "pelmora_c.h"

namespace pelmora::batch {

// What a service reports of one request.
struct RequestState {
  int status = PMR_BATCH_CREATED;
  int error_code = 0;
  std::string error_message;
};

// Every call throws Failure when it fails. `env` is the handle of the
// environment the call is made through; a registered service reads its
// address and credentials there.
class Service {
 public:
  virtual ~Service() = default;
  // A new request for the (updated) model; returns its ID.
  virtual std::string submit(Model& model, PMRmodel* handle) = 0;
  // Unknown IDs fail with PMR_ERROR_INVALID_ARGUMENT, discarded ones with
  // PMR_ERROR_DATA_NOT_AVAILABLE.
  virtual RequestState query(PMRenv* env, const std::string& id) = 0;
  virtual void abort(PMRenv* env, const std::string& id) = 0;
  virtual void retry(PMRenv* env, const std::string& id) = 0;
  virtual void discard(PMRenv* env, const std::string& id) = 0;
  // The JSON solution of a completed request.
  virtual std::string solution(PMRenv* env, const std::string& id) = 0;
};

// The service for requests made through `env`: the embedded one while its
// THManager is empty, else the registered one (a failure when there is none).
std::shared_ptr<Service> service_for(const Environment& env);

// Registers (or with null removes) the service for environments with a
// THManager; the table is copied.
void register_service(const PMRbatchservice* table);

// "SUBMITTED", "COMPLETED", ... for messages.
const char* status_name(int status);

}  // namespace pelmora::batch
