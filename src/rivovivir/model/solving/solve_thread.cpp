#include "model/solving/solve_thread.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>

namespace rv {
namespace {

// How often the waiting main thread runs the pending handlers (a signal
// that reaches it while it waits has them run at once).
constexpr long kHandlerTickNs = 50L * 1000 * 1000;
// At least the stack the main thread usually has: the solver recurses.
constexpr size_t kLeastStack = size_t{8} << 20;

// Forks so far: a child forked by a handler while the solve runs has no
// solving thread, and stops waiting for it.
std::atomic<unsigned> forks{0};
void count_fork() { forks.fetch_add(1); }
const int kForkHandler = pthread_atfork(nullptr, nullptr, count_fork);

// Shared by the waiting thread and the solving thread, so that whichever
// leaves last frees it. `call` lives on the waiting thread, which stays
// until the solve has returned.
struct SolveJob {
  SolveJob(const std::function<int()>& c, InterruptWatch* w) : call(c), watch(w) { sem_init(&done, 0, 0); }
  ~SolveJob() { sem_destroy(&done); }
  SolveJob(const SolveJob&) = delete;
  SolveJob& operator=(const SolveJob&) = delete;

  // Waits one tick at most, or until a signal arrives: true once the solve
  // has returned.
  bool wait_tick() {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += kHandlerTickNs;
    if (until.tv_nsec >= 1000L * 1000 * 1000) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000L * 1000 * 1000;
    }
    return sem_timedwait(&done, &until) == 0;
  }

  const std::function<int()>& call;
  InterruptWatch* watch;
  int rc = 0;
  sem_t done;
};

// Posts the end of the solve, also when the thread is unwound.
class SolveEnd {
 public:
  explicit SolveEnd(SolveJob& job) : job_(job) {}
  ~SolveEnd() {
    InterruptWatch::adopt(nullptr);
    sem_post(&job_.done);
  }
  SolveEnd(const SolveEnd&) = delete;
  SolveEnd& operator=(const SolveEnd&) = delete;

 private:
  SolveJob& job_;
};

void* run_job(void* arg) {
  std::unique_ptr<std::shared_ptr<SolveJob>> given(static_cast<std::shared_ptr<SolveJob>*>(arg));
  std::shared_ptr<SolveJob> job = *given;
  given.reset();
  InterruptWatch::adopt(job->watch);
  SolveEnd end(*job);
  job->rc = job->call();
  return nullptr;
}

// Starts the solving thread, detached: a forked child must not wait for
// (or join) a thread it does not have. False when none could be started.
bool start_solving_thread(const std::shared_ptr<SolveJob>& job) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  size_t stack = 0;
  if (pthread_attr_getstacksize(&attr, &stack) != 0 || stack < kLeastStack)
    pthread_attr_setstacksize(&attr, kLeastStack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* arg = new std::shared_ptr<SolveJob>(job);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, run_job, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) delete arg;
  return rc == 0;
}

}  // namespace

int solve_beside_handlers(InterruptWatch& watch, const std::function<int()>& call) {
  auto job = std::make_shared<SolveJob>(call, &watch);
  unsigned generation = forks.load();
  if (!start_solving_thread(job)) {
    int rc;
    Py_BEGIN_ALLOW_THREADS
    rc = call();
    Py_END_ALLOW_THREADS
    return rc;
  }
  bool forked = false;
  PyThreadState* state = PyEval_SaveThread();
  while (!job->wait_tick()) {
    if (forks.load() != generation) {
      forked = true;
      break;
    }
    if (watch.stopping()) continue;  // the first exception is the one raised
    PyEval_RestoreThread(state);
    watch.check();
    state = PyEval_SaveThread();
  }
  PyEval_RestoreThread(state);
  if (forked)
    throw PelmoraException(PMR_ERROR_OPTIMIZATION_IN_PROGRESS,
                           "The model is being solved in the process this one was forked from");
  return job->rc;
}

}  // namespace rv
