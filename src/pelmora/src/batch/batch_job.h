// What the embedded service does with one job: the copy of the model taken
// at submission, and the solve of a copy of that copy on a worker thread.
#pragma once

#include <memory>
#include <string>

#include "model/model.h"

namespace pelmora::batch {

// The result of one run of a job.
struct JobOutcome {
  int status = PMR_BATCH_FAILED;  // PMR_BATCH_COMPLETED or PMR_BATCH_FAILED
  int error_code = 0;
  std::string error_message;
  std::string json;  // the JSON solution of a completed run
};

// The job's input: a copy of the (updated) model with its parameters,
// starts and hints, which writes no log and calls no callback, so that its
// solves on worker threads reach neither the caller's log nor its code.
std::unique_ptr<const Model> job_input(const Model& model);

// Solves `run` (a copy of a job's input) and never throws: a failure of the
// solve is the outcome's error code and message.
JobOutcome run_job(Model& run);

}  // namespace pelmora::batch
