/*
 * Runs batch solves on a cluster whose scheduler holds their state in named datasets: the input,
 * and per ID a record of attempt, run and state. A call on an existing request reads the record
 * afresh into a Request, derives the status from it and from the run, and only then changes
 * anything. The record says submitted, aborted or discarded; completion and failure are read from
 * the run itself. The outcomes of finished runs are cached in this process.
 */
#include "cluster/cluster_requests.h"

#include "cluster/job_format.h"
#include "cluster/job_input.h"
#include "cluster/scheduler_link.h"

namespace rv::cluster {
namespace {

// The outcomes of finished runs, by run key (a run never changes once it
// has finished): a query asks the scheduler for the record alone.
PyObject* finished_runs() {
  static PyObject* d = PyDict_New();
  if (!d) throw PythonError{};
  return d;
}

py::dict record(long attempt, const py::object& run, const char* state) {
  py::dict r;
  r["attempt"] = attempt;
  r["run"] = run;
  r["state"] = state;
  return r;
}

// A run of the job: the task that solves it on some worker.
py::object start_run(const SchedulerLink& link, const std::string& id, long attempt) {
  // The key is built from ID and attempt, so that a retried run does not meet the cached outcome
  // of the one before.
  return link.client().attr("submit")(global("_solve_batch_job"), id, attempt,
                                      py::arg("key") = run_key(id, attempt), py::arg("pure") = false);
}

// One request as the scheduler holds it.
class Request {
 public:
  Request(PMRenv* env, std::string id) : link_(manager_of(env)), id_(std::move(id)) {
    py::object r = link_.call("get_dataset", id_, py::arg("default") = py::none());
    // An ID that was never published gives None, and a dataset of another shape is refused too, so
    // the reads below find their keys.
    if (!py::isinstance<py::dict>(r) || !r.contains("state") || !r.contains("attempt") || !r.contains("run"))
      fail(PMR_ERROR_INVALID_ARGUMENT, "Unknown batch ID " + shown_id(id_));
    state_ = r["state"].cast<std::string>();
    // A discarded request leaves its record behind, which is how it is told from an unknown ID.
    if (state_ == "discarded")
      fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The data of batch request " + shown_id(id_) + " was discarded");
    attempt_ = r["attempt"].cast<long>();
    run_ = r["run"];
  }

  const SchedulerLink& link() const { return link_; }
  const std::string& id() const { return id_; }
  bool aborted() const { return state_ == "aborted"; }

  RequestState outcome() {
    if (aborted() || run_.is_none()) return RequestState{PMR_BATCH_ABORTED, 0, ""};
    py::object key = run_.attr("key");
    PyObject* known = PyDict_GetItemWithError(finished_runs(), key.ptr());  // borrowed
    if (known) return state_of(py::reinterpret_borrow<py::object>(known));
    // Null stands for a missing key as well as for an error in the lookup; the pending error tells
    // them apart.
    if (PyErr_Occurred()) throw PythonError{};
    std::string status = run_.attr("status").cast<std::string>();
    if (status == "pending" || status == "lost") {
      // This process may not have heard yet of a run that ended: the
      // scheduler knows whether its result is held somewhere.
      py::dict holders = link_.call("who_has", py::make_tuple(run_));
      if (holders.contains(key) && py::len(holders[key]) > 0) status = "finished";
    }
    py::object state;
    if (status == "finished") {
      result_ = link_.result(run_);
      if (!py::isinstance<py::tuple>(result_) || py::len(result_) != 4)
        result_ = py::make_tuple(PMR_BATCH_FAILED, PMR_ERROR_INTERNAL, "The batch job gave no result", py::none());
      // The JSON stays out of the cache, which could otherwise hold thousands of solutions;
      // result() fetches it again where the status came from the cache.
      state = py::make_tuple(result_[py::int_(0)], result_[py::int_(1)], result_[py::int_(2)]);
    } else if (status == "error") {
      py::object exc = link_.run(SchedulerLink::partial(run_.attr("exception")));
      std::string text = "The batch job failed on the cluster: " + exception_text(exc.ptr());
      state = py::make_tuple(PMR_BATCH_FAILED, PMR_ERROR_THWORKER, text);
    } else if (status == "cancelled") {
      state = py::make_tuple(PMR_BATCH_ABORTED, 0, "");
    } else {
      return RequestState{PMR_BATCH_SUBMITTED, 0, ""};
    }
    // Clearing everything costs only a new question to the scheduler for a run that is asked about
    // again.
    if (PyDict_Size(finished_runs()) > 10000) PyDict_Clear(finished_runs());
    rv::check(PyDict_SetItem(finished_runs(), key.ptr(), state.ptr()));
    return state_of(state);
  }

  // The result of the finished run: (status, code, message, JSON).
  py::object result() {
    if (!result_) result_ = link_.result(run_);
    return result_;
  }

  void publish(const char* state, const py::object& run) const {
    link_.call("publish_dataset", record(attempt_, run, state), py::arg("name") = id_, py::arg("override") = true);
  }
  // Drops the current run from the cluster, its result included. A job
  // still running learns of it through its event and stops its solve; a
  // waiting one is taken off the queue.
  void drop_run(bool running) const {
    if (run_.is_none()) return;
    if (running) {
      // The event's name is made with the attempt, so that setting it does not stop a later retry.
      py::object event =
          link_.package().attr("Event")(abort_event(id_, attempt_), py::arg("client") = link_.client());
      link_.run(SchedulerLink::partial(event.attr("set")));
    }
    link_.call("cancel", py::make_tuple(run_), py::arg("force") = true);
  }
  long attempt() const { return attempt_; }

 private:
  static RequestState state_of(const py::object& t) {
    return RequestState{t[py::int_(0)].cast<int>(), t[py::int_(1)].cast<int>(), t[py::int_(2)].cast<std::string>()};
  }

  SchedulerLink link_;
  std::string id_;
  std::string state_;
  long attempt_ = 0;
  py::object run_;
  py::object result_;
};

}  // namespace

std::string submit(PMRmodel* model) {
  SchedulerLink link(manager_of(PMRgetenv(model)));
  py::object job = job_input(model);
  // 16 random bytes make an ID of 32 hex digits, which shown_id accepts as plain.
  std::string id = py::module_::import("os").attr("urandom")(16).attr("hex")().cast<std::string>();
  // The input goes up before the run starts, because a worker may take the job at once.
  link.call("publish_dataset", job, py::arg("name") = input_dataset(id));
  job = py::none();
  try {
    link.call("publish_dataset", record(1, start_run(link, id, 1), "submitted"), py::arg("name") = id);
  } catch (...) {
    try {
      // Without a record discard would not know the ID, so the input has to be removed here.
      link.call("unpublish_dataset", input_dataset(id));
    } catch (...) {
      PyErr_Clear();  // the first failure is the one to report
    }
    throw;
  }
  return id;
}

RequestState query(PMRenv* env, const std::string& id) { return Request(env, id).outcome(); }

void abort(PMRenv* env, const std::string& id) {
  Request r(env, id);
  if (r.aborted()) return;
  int status = r.outcome().status;
  if (status != PMR_BATCH_SUBMITTED)
    fail(PMR_ERROR_INVALID_ARGUMENT,
         "Batch request " + shown_id(id) + " cannot be aborted: its status is " + status_name(status));
  // The record changes before the run is dropped, so a query in between sees an aborted request
  // rather than a run that vanished. The Request still holds the old run for the next step.
  r.publish("aborted", py::none());
  r.drop_run(true);
}

void retry(PMRenv* env, const std::string& id) {
  Request r(env, id);
  int status = r.outcome().status;
  if (status != PMR_BATCH_FAILED && status != PMR_BATCH_ABORTED)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Batch request " + shown_id(id) + " cannot be retried: its status is " +
                                         status_name(status) + ", and only failed or aborted requests can be");
  // After an aborted attempt 1 this starts attempt 2 under a new key. The input needs no new
  // upload, since here only discard and a failed submit remove it.
  long attempt = r.attempt() + 1;
  r.link().call("publish_dataset", record(attempt, start_run(r.link(), id, attempt), "submitted"),
                py::arg("name") = id, py::arg("override") = true);
}

void discard(PMRenv* env, const std::string& id) {
  Request r(env, id);
  // Only a run that has not ended needs the stop event; a finished one is just dropped with its
  // result.
  bool running = r.outcome().status == PMR_BATCH_SUBMITTED;
  // From here on a new call for this ID fails as it reads the record, before the run and the input
  // are removed.
  r.publish("discarded", py::none());
  r.drop_run(running);
  r.link().call("unpublish_dataset", input_dataset(id));
}

std::string solution(PMRenv* env, const std::string& id) {
  Request r(env, id);
  int status = r.outcome().status;
  if (status != PMR_BATCH_COMPLETED)
    fail(PMR_ERROR_DATA_NOT_AVAILABLE,
         "Batch request " + shown_id(id) + " has no solution: its status is " + status_name(status));
  py::object json = r.result()[py::int_(3)];
  if (!py::isinstance<py::str>(json)) fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The batch job gave no solution");
  return json.cast<std::string>();
}

}  // namespace rv::cluster
