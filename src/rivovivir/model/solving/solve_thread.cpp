#include "model/solving/solve_thread.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>

namespace rv {
namespace {

// How often the waiting main thread runs the pending handlers (a signal
// that reaches it while it waits has them run at once).
constexpr long kHandlerTickNs = 50L * 1000 * 1000;
constexpr long kSecondNs = 1000L * 1000 * 1000;
// At least the stack the main thread usually has: the solver recurses.
constexpr size_t kLeastStack = size_t{8} << 20;

// One solve handed to a solving thread. Shared by the waiting thread and
// the solving thread, so that whichever leaves last frees it; `call` lives
// on the waiting thread, which stays until the solve has returned.
struct SolveJob {
  SolveJob(const std::function<void()>& c, InterruptWatch* w) : call(c), watch(w) { sem_init(&done, 0, 0); }
  ~SolveJob() { sem_destroy(&done); }
  SolveJob(const SolveJob&) = delete;
  SolveJob& operator=(const SolveJob&) = delete;

  // Waits one tick at most, or until a signal arrives: true once the solve
  // has returned.
  bool wait_tick() {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += kHandlerTickNs;
    if (until.tv_nsec >= kSecondNs) {
      until.tv_sec += 1;
      until.tv_nsec -= kSecondNs;
    }
    return sem_timedwait(&done, &until) == 0;
  }

  const std::function<void()>& call;
  InterruptWatch* watch;
  sem_t done;
};

// Posts the end of a solve, also when the thread is unwound.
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

// The solving threads stay for the next solve (a thread's first solve
// costs the solver a setup of its own), one more for each solve that
// begins while the others are busy (from a signal handler). Never
// destroyed: they wait on it until the process ends.
struct SolvingThreads {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::shared_ptr<SolveJob>> queue;
  size_t idle = 0;
};

SolvingThreads* threads_now = new SolvingThreads();

// Forks so far. A child has none of its parent's solving threads; a solve
// it waits for (forked by a handler meanwhile) will never end there.
std::atomic<unsigned> forks{0};
void forget_solving_threads() {
  threads_now = new SolvingThreads();
  forks.fetch_add(1);
}
const int kForkHandler = pthread_atfork(nullptr, nullptr, forget_solving_threads);

void run_job(SolveJob& job) {
  InterruptWatch::adopt(job.watch);
  SolveEnd end(job);
  job.call();
}

void* serve(void* arg) {
  SolvingThreads& t = *static_cast<SolvingThreads*>(arg);
  std::unique_lock<std::mutex> g(t.lock);
  for (;;) {
    while (t.queue.empty()) {
      ++t.idle;
      t.wake.wait(g);
      --t.idle;
    }
    std::shared_ptr<SolveJob> job = std::move(t.queue.front());
    t.queue.pop_front();
    g.unlock();
    run_job(*job);
    job.reset();
    g.lock();
  }
  return nullptr;
}

// A new solving thread, detached: a forked child must not wait for (or
// join) a thread it does not have.
bool start_solving_thread(SolvingThreads& t) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  size_t stack = 0;
  if (pthread_attr_getstacksize(&attr, &stack) != 0 || stack < kLeastStack)
    pthread_attr_setstacksize(&attr, kLeastStack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, serve, &t);
  pthread_attr_destroy(&attr);
  return rc == 0;
}

// Hands the job to an idle solving thread, or to a new one; false when
// none could be started.
bool hand_over(const std::shared_ptr<SolveJob>& job) {
  SolvingThreads& t = *threads_now;
  std::lock_guard<std::mutex> g(t.lock);
  t.queue.push_back(job);
  // The idle threads count until they wake: each takes one job.
  if (t.queue.size() <= t.idle) {
    t.wake.notify_one();
    return true;
  }
  if (start_solving_thread(t)) return true;
  t.queue.pop_back();
  return false;
}

}  // namespace

void solve_beside_handlers(InterruptWatch& watch, const std::function<void()>& call) {
  auto job = std::make_shared<SolveJob>(call, &watch);
  unsigned generation = forks.load();
  if (!hand_over(job)) {
    Py_BEGIN_ALLOW_THREADS
    call();
    Py_END_ALLOW_THREADS
    return;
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
}

}  // namespace rv
