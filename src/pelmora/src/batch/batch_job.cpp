/*
 * Prepares a silent copy of a model for a batch job and runs such a copy to an outcome. Errors of
 * the solve become a code and a message, since they arise on a worker thread with no caller to
 * catch them.
 */
#include "batch/batch_job.h"

#include <cxxabi.h>

#include <new>

#include "core/errors.h"
#include "solve/optimize.h"

namespace pelmora::batch {

std::unique_ptr<const Model> job_input(const Model& model) {
  std::unique_ptr<Model> copy = model.clone();
  copy->set_log_callback(nullptr, nullptr);
  copy->env().params.set_int(P_OutputFlag, 0);
  copy->update();
  return copy;
}

JobOutcome run_job(Model& run) {
  JobOutcome out;
  try {
    solve::optimize(run);
    out.json = run.json_solution(true);
    // Set last: if the solve or the JSON text throws, the status keeps its default,
    // PMR_BATCH_FAILED.
    out.status = PMR_BATCH_COMPLETED;
  } catch (const Failure& f) {
    out.error_code = f.code();
    out.error_message = f.message();
  } catch (const std::bad_alloc&) {
    out.error_code = PMR_ERROR_OUT_OF_MEMORY;
    out.error_message = "Out of memory";
  } catch (const std::exception& e) {
    out.error_code = PMR_ERROR_INTERNAL;
    out.error_message = cat("Internal error: ", e.what());
  } catch (abi::__forced_unwind&) {
    // Thread cancellation unwinds with this exception, and the C++ runtime ends the process if it
    // is swallowed. The handler must stay ahead of the catch-all.
    throw;
  } catch (...) {
    out.error_code = PMR_ERROR_INTERNAL;
    out.error_message = "Internal error";
  }
  return out;
}

}  // namespace pelmora::batch
