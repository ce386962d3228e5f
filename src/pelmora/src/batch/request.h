// What a batch object (PMRbatch) holds: its own environment, the request's
// ID, the service that keeps the request, and the request's state as of the
// last refresh (the values the attribute calls read).
#pragma once

#include <memory>
#include <string>

#include "batch/service.h"

namespace pelmora::batch {

struct Request {
  std::unique_ptr<Environment> env;  // a copy of the environment it was requested through
  PMRenv* env_handle = nullptr;
  std::string id;
  std::shared_ptr<Service> service;
  RequestState state;
};

}  // namespace pelmora::batch
