// The module function that a Dask worker runs for a batch job: it rebuilds
// the model from the job input, solves it on the library's own batch
// service in this process, and gives back the outcome. The solve stops
// when the request is aborted or discarded meanwhile.
#include "cluster/cluster_failure.h"
#include "cluster/job_format.h"
#include "cluster/job_model.h"
#include "cluster/scheduler_link.h"
#include "model/solving/solve_shutdown.h"
#include "module/registry.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace rv::cluster {
namespace {

py::tuple outcome(int status, int code, const std::string& message, py::object json = py::none()) {
  return py::make_tuple(status, code, py::str(message), json);
}

// The job's batch on the library's own service, discarded and freed with
// the object.
class LocalBatch {
 public:
  LocalBatch(const JobModel& job) {
    char id[PMR_MAX_STRLEN] = {};
    int rc;
    Py_BEGIN_ALLOW_THREADS
    rc = PMRoptimizebatch(job.model(), id);
    Py_END_ALLOW_THREADS
    if (rc) fail(rc, PMRgetmerrormsg(job.model()));
    if ((rc = PMRgetbatch(job.env(), id, &batch_))) fail(rc, PMRgeterrormsg(job.env()));
  }
  ~LocalBatch() {
    PMRdiscardbatch(batch_);
    PMRfreebatch(batch_);
  }
  LocalBatch(const LocalBatch&) = delete;
  LocalBatch& operator=(const LocalBatch&) = delete;

  void check(int rc) const {
    if (rc) fail(rc, PMRgeterrormsg(PMRgetbatchenv(batch_)));
  }
  int status() const {
    check(PMRupdatebatch(batch_));
    return int_attr("BatchStatus");
  }
  int int_attr(const char* name) const {
    int value = 0;
    check(PMRgetbatchintattr(batch_, name, &value));
    return value;
  }
  std::string str_attr(const char* name) const {
    const char* value = nullptr;
    check(PMRgetbatchstrattr(batch_, name, &value));
    return value ? value : "";
  }
  void abort() const { check(PMRabortbatch(batch_)); }
  py::object json() const {
    char* text = nullptr;
    check(PMRgetbatchjsonsolution(batch_, &text));
    std::unique_ptr<char, void (*)(void*)> owned(text, PMRfree);
    return py::str(text);
  }

 private:
  PMRbatch* batch_ = nullptr;
};

// Whether the request asks this run to stop, waiting on the scheduler for
// at most `seconds`; a scheduler that does not answer asks nothing.
bool stop_asked(const py::object& client, const py::object& event, double seconds) {
  try {
    py::object wait = SchedulerLink::partial(event.attr("wait"), py::arg("timeout") = seconds);
    return client.attr("sync")(wait, py::arg("callback_timeout") = seconds + 10).cast<bool>();
  } catch (py::error_already_set&) {
    Py_BEGIN_ALLOW_THREADS
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Py_END_ALLOW_THREADS
    return false;
  }
}

py::object run_job(const std::string& id, long attempt) {
  py::object package = py::module_::import("distributed");
  py::object client = package.attr("get_client")();
  py::object input = client.attr("get_dataset")(input_dataset(id), py::arg("default") = py::none());
  if (input.is_none())
    return outcome(PMR_BATCH_FAILED, PMR_ERROR_DATA_NOT_AVAILABLE,
                   "The data of batch request " + shown_id(id) + " was discarded");
  JobModel job(input);
  input = py::none();
  LocalBatch batch(job);
  py::object event = package.attr("Event")(abort_event(id, attempt), py::arg("client") = client);
  bool stopping = false;
  double wait = 0.005;
  int status;
  while ((status = batch.status()) == PMR_BATCH_SUBMITTED) {
    // The exit hook waits for this call: an exiting worker gives its run up.
    if (!stopping && (interpreter_exiting() || stop_asked(client, event, wait))) {
      batch.abort();
      stopping = true;
    }
    wait = std::min(2 * wait, 0.25);
  }
  if (stopping) {
    try {
      event.attr("clear")();  // this run was its only reader
    } catch (py::error_already_set&) {
    }
  }
  switch (status) {
    case PMR_BATCH_COMPLETED: return outcome(status, 0, "", batch.json());
    case PMR_BATCH_FAILED:
      return outcome(status, batch.int_attr("BatchErrorCode"), batch.str_attr("BatchErrorMessage"));
  }
  return outcome(status, 0, "");
}

RV_FUNCTION(solve_batch_job, "_solve_batch_job", CallForm::Args, "(batch_id, attempt)", nullptr) {
  std::string id = py::str(a[0]).cast<std::string>();
  long attempt = py::cast<long>(a[1]);
  // The outcome carries every failure: an exception here would have Dask
  // log the task, and run it again.
  try {
    return run_job(id, attempt);
  } catch (...) {
    Failure f = current_failure();
    return outcome(PMR_BATCH_FAILED, f.code ? f.code : PMR_ERROR_INTERNAL, f.message);
  }
}

}  // namespace
}  // namespace rv::cluster
