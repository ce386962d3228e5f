// The embedded batch service. Jobs wait in one queue; at most pool_size_
// worker threads take them, each solving a copy of the job's input, so many
// submissions wait rather than oversubscribe the machine. Workers start on
// demand and end when the queue is empty. Workers never call back into the
// caller's code and write no log: the job's copy of the model is silent.
#include "batch/embedded_service.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "batch/batch_id.h"
#include "batch/batch_job.h"
#include "core/errors.h"
#include "core/fork_locks.h"

namespace pelmora::batch {
namespace {

struct Job {
  std::shared_ptr<const Model> input;  // null once completed or discarded
  RequestState state;
  std::string json;            // the solution of a completed job
  int attempt = 0;             // a run counts only for the attempt it was started for
  Model* running = nullptr;    // the copy being solved, while it is
  bool discarded = false;      // out of the service; a run that still holds it stops
};

struct Ticket {
  std::shared_ptr<Job> job;
  int attempt;
};

// The ID as messages show it: IDs come from outside, so odd ones are not echoed.
std::string shown(const std::string& id) {
  bool plain = !id.empty() && id.size() <= 64 &&
               std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127 && c != '\''; });
  return plain ? cat("'", id, "'") : std::string("(not a batch ID)");
}

int processor_cores() { return std::max(1u, std::thread::hardware_concurrency()); }

class EmbeddedService : public Service {
 public:
  std::string submit(Model& model, PMRmodel*) override {
    auto job = std::make_shared<Job>();
    job->input = job_input(model);
    job->state.status = PMR_BATCH_SUBMITTED;
    int threads = model.env().params.get_int(P_Threads);
    std::lock_guard<std::mutex> g(lock_);
    std::uint64_t serial = next_serial_;
    std::string id = key_.id_of(serial);
    jobs_.emplace(serial, job);
    ++next_serial_;
    pool_size_ = threads > 0 ? threads : processor_cores();
    queue_.push_back({job, job->attempt});
    start_workers();
    return id;
  }

  RequestState query(PMRenv*, const std::string& id) override {
    std::lock_guard<std::mutex> g(lock_);
    start_workers();
    return find(id).state;
  }

  void abort(PMRenv*, const std::string& id) override {
    std::lock_guard<std::mutex> g(lock_);
    Job& job = find(id);
    int status = job.state.status;
    if (status == PMR_BATCH_ABORTED) return;
    if (status != PMR_BATCH_SUBMITTED)
      fail(PMR_ERROR_INVALID_ARGUMENT, "Batch request ", shown(id), " cannot be aborted: its status is ",
           status_name(status));
    job.state.status = PMR_BATCH_ABORTED;
    if (job.running) job.running->solve_hooks.abandoned = true;
  }

  void retry(PMRenv*, const std::string& id) override {
    std::lock_guard<std::mutex> g(lock_);
    std::shared_ptr<Job> job = find_shared(id);
    int status = job->state.status;
    if (status != PMR_BATCH_FAILED && status != PMR_BATCH_ABORTED)
      fail(PMR_ERROR_INVALID_ARGUMENT, "Batch request ", shown(id), " cannot be retried: its status is ",
           status_name(status), ", and only failed or aborted requests can be");
    job->state = RequestState{PMR_BATCH_SUBMITTED, 0, ""};
    queue_.push_back({job, ++job->attempt});
    start_workers();
  }

  // The request leaves the service, its ID included: an ID this service
  // made but no longer holds is one that was discarded.
  void discard(PMRenv*, const std::string& id) override {
    // Freed once the lock is given back; a ticket still queued keeps only
    // the emptied job.
    std::shared_ptr<Job> job;
    std::shared_ptr<const Model> input;
    std::lock_guard<std::mutex> g(lock_);
    auto it = jobs_.find(serial_of(id));
    job = std::move(it->second);
    jobs_.erase(it);
    if (job->running) job->running->solve_hooks.abandoned = true;
    input.swap(job->input);
    std::string().swap(job->json);
    job->discarded = true;
  }

  std::string solution(PMRenv*, const std::string& id) override {
    std::lock_guard<std::mutex> g(lock_);
    Job& job = find(id);
    if (job.state.status != PMR_BATCH_COMPLETED)
      fail(PMR_ERROR_DATA_NOT_AVAILABLE, "Batch request ", shown(id), " has no solution: its status is ",
           status_name(job.state.status));
    return job.json;
  }

  // At exit: running solves stop, queued jobs stay queued, and the exit
  // waits for the workers so that none is inside the solver while the
  // process takes its libraries down.
  void shut_down() {
    std::unique_lock<std::mutex> g(lock_);
    closing_ = true;
    for (auto& entry : jobs_)
      if (entry.second->running) entry.second->running->solve_hooks.abandoned = true;
    workers_done_.wait(g, [this] { return workers_ == 0; });
  }

  // fork(): the requests belong to the process that submitted them, and the
  // child has none of the worker threads, so it starts with an empty service.
  // What the parent's workers held in the child's copy of memory is left
  // alone. The lock is held across the fork (core/fork_locks.h); a thread
  // that waited for the workers there is not in the child either.
  void hold_across_fork(void (*in_child)()) { pelmora::hold_across_fork(ForkRank::BatchService, lock_, in_child); }
  void after_fork_in_child() {
    new (&workers_done_) std::condition_variable();
    std::lock_guard<std::mutex> g(lock_);
    key_.forget();  // the parent's IDs are unknown here
    jobs_.clear();
    queue_.clear();
    workers_ = busy_ = 0;
  }

 private:
  // The serial number of a request the service holds. Lock held.
  std::uint64_t serial_of(const std::string& id) const {
    std::uint64_t serial = 0;
    if (!key_.serial_of(id, &serial)) fail(PMR_ERROR_INVALID_ARGUMENT, "Unknown batch ID ", shown(id));
    if (!jobs_.count(serial))
      fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The data of batch request ", shown(id), " was discarded");
    return serial;
  }
  std::shared_ptr<Job> find_shared(const std::string& id) { return jobs_.at(serial_of(id)); }
  Job& find(const std::string& id) { return *find_shared(id); }

  // Lock held. A thread that cannot be started now is tried again at the
  // next call; the queue keeps the job meanwhile.
  void start_workers() {
    while (!closing_ && workers_ < pool_size_ && workers_ < busy_ + static_cast<int>(queue_.size())) {
      try {
        std::thread(&EmbeddedService::work, this).detach();
      } catch (const std::system_error&) {
        return;
      }
      ++workers_;
    }
  }

  void work() {
    std::unique_lock<std::mutex> g(lock_);
    while (!closing_ && workers_ <= pool_size_ && !queue_.empty()) {
      Ticket t = std::move(queue_.front());
      queue_.pop_front();
      Job& job = *t.job;
      if (job.discarded || job.attempt != t.attempt || job.state.status != PMR_BATCH_SUBMITTED) continue;
      std::shared_ptr<const Model> input = job.input;
      ++busy_;
      g.unlock();
      std::unique_ptr<Model> run;
      JobOutcome outcome;
      try {
        run = input->clone();
      } catch (const std::bad_alloc&) {
        outcome.error_code = PMR_ERROR_OUT_OF_MEMORY;
        outcome.error_message = "Out of memory";
      }
      g.lock();
      if (run && current(job, t)) {
        job.running = run.get();
        g.unlock();
        outcome = run_job(*run);
        g.lock();
        if (job.running == run.get()) job.running = nullptr;
      }
      if (current(job, t)) finish(job, std::move(outcome));
      --busy_;
      g.unlock();
      run.reset();
      input.reset();
      g.lock();
    }
    --workers_;
    workers_done_.notify_all();
  }

  static bool current(const Job& job, const Ticket& t) {
    return !job.discarded && job.attempt == t.attempt && job.state.status == PMR_BATCH_SUBMITTED;
  }

  static void finish(Job& job, JobOutcome&& outcome) {
    job.state.status = outcome.status;
    job.state.error_code = outcome.error_code;
    job.state.error_message = std::move(outcome.error_message);
    if (outcome.status == PMR_BATCH_COMPLETED) {
      job.json = std::move(outcome.json);
      job.input.reset();  // a completed request is never run again
    }
  }

  std::mutex lock_;
  std::condition_variable workers_done_;
  BatchIdKey key_;
  std::uint64_t next_serial_ = 0;
  std::unordered_map<std::uint64_t, std::shared_ptr<Job>> jobs_;  // by serial number
  std::deque<Ticket> queue_;
  int workers_ = 0;
  int busy_ = 0;  // workers running a job
  int pool_size_ = 1;
  bool closing_ = false;
};

EmbeddedService* the_service = nullptr;

}  // namespace

std::shared_ptr<Service> embedded_service() {
  // Made once and never destroyed: batch calls may come during exit.
  static std::shared_ptr<EmbeddedService>* service = [] {
    auto* made = new std::shared_ptr<EmbeddedService>(std::make_shared<EmbeddedService>());
    the_service = made->get();
    std::atexit([] { the_service->shut_down(); });
    the_service->hold_across_fork([] { the_service->after_fork_in_child(); });
    return made;
  }();
  return *service;
}

}  // namespace pelmora::batch
