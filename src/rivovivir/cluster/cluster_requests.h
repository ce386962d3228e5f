// Batch requests kept by a Dask scheduler: what the cluster batch service
// does for each call of the library (see job_format.h for how a request
// lives there). Every function throws Failure.
#pragma once

#include <pelmora_c.h>

#include <string>

namespace rv::cluster {

struct RequestState {
  int status = PMR_BATCH_SUBMITTED;
  int error_code = 0;
  std::string error_message;
};

// Publishes the job of an updated model and starts its first run; the ID.
std::string submit(PMRmodel* model);
RequestState query(PMRenv* env, const std::string& id);
void abort(PMRenv* env, const std::string& id);
void retry(PMRenv* env, const std::string& id);
void discard(PMRenv* env, const std::string& id);
std::string solution(PMRenv* env, const std::string& id);

}  // namespace rv::cluster
