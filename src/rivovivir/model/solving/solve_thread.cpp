#include "model/solving/solve_thread.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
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
// Solving threads in a process at most. Only solves nested on the main
// thread (in its callbacks and handlers) run at the same time.
constexpr size_t kMostSolvingThreads = 4;

// A piece of Python code a solve calls back, waiting on the solving thread.
struct Relay {
  PMRtask task;
  void* arg;
};

// One solve handed to a solving thread. Shared by the waiting thread and
// the solving thread, so that whichever leaves last frees it; `call` lives
// on the waiting thread, which stays until the solve has returned.
struct SolveJob {
  SolveJob(const std::function<void()>& c, InterruptWatch* w, PMRmodel* m) : call(c), watch(w), model(m) {
    sem_init(&wake, 0, 0);
    sem_init(&answered, 0, 0);
  }
  ~SolveJob() {
    sem_destroy(&wake);
    sem_destroy(&answered);
  }
  SolveJob(const SolveJob&) = delete;
  SolveJob& operator=(const SolveJob&) = delete;

  // Waits until the solving thread calls back or returns, for one tick at
  // most, or until a signal arrives.
  void wait_tick() {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += kHandlerTickNs;
    if (until.tv_nsec >= kSecondNs) {
      until.tv_sec += 1;
      until.tv_nsec -= kSecondNs;
    }
    sem_timedwait(&wake, &until);
  }

  const std::function<void()>& call;
  InterruptWatch* watch;
  PMRmodel* model;
  std::atomic<const Relay*> request{nullptr};  // set by the solving thread
  std::atomic<bool> finished{false};
  sem_t wake;      // posted by the solving thread: a request, or the end
  sem_t answered;  // posted by the waiting thread: the request has run
};

// The job whose solve runs on this thread, if it is a solving thread.
thread_local SolveJob* serving = nullptr;

// Marks the end of a solve, also when the thread is unwound.
class SolveEnd {
 public:
  explicit SolveEnd(SolveJob& job) : job_(job) {}
  ~SolveEnd() {
    InterruptWatch::adopt(nullptr);
    serving = nullptr;
    job_.finished = true;
    sem_post(&job_.wake);
  }
  SolveEnd(const SolveEnd&) = delete;
  SolveEnd& operator=(const SolveEnd&) = delete;

 private:
  SolveJob& job_;
};

// The solving threads stay for the next solve (a thread's first solve
// costs the solver a setup of its own). Never destroyed: they wait on it
// until the process ends.
struct SolvingThreads {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::shared_ptr<SolveJob>> queue;
  size_t idle = 0;
  size_t started = 0;
};

SolvingThreads* threads_now = new SolvingThreads();

// Forks so far. A child has none of its parent's solving threads; a solve
// it waits for (forked by a handler or a callback meanwhile) will never end
// there.
std::atomic<unsigned> forks{0};
void forget_solving_threads() {
  threads_now = new SolvingThreads();
  forks.fetch_add(1);
}
const int kForkHandler = pthread_atfork(nullptr, nullptr, forget_solving_threads);

void run_job(SolveJob& job) {
  InterruptWatch::adopt(job.watch);
  serving = &job;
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

// Every signal that the process may be sent, as opposed to those that a
// thread's own fault raises.
sigset_t asynchronous_signals() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, fault);
  return set;
}

// A new solving thread, detached (a forked child must not wait for, or
// join, a thread it does not have), with every asynchronous signal blocked
// from its start: they go to the threads of the program, where the
// interpreter's handlers and the caller's mask apply. The solver's own
// threads, started from it, inherit the mask.
bool start_solving_thread(SolvingThreads& t) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  size_t stack = 0;
  if (pthread_attr_getstacksize(&attr, &stack) != 0 || stack < kLeastStack)
    pthread_attr_setstacksize(&attr, kLeastStack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  sigset_t blocked = asynchronous_signals(), mask;
  pthread_sigmask(SIG_BLOCK, &blocked, &mask);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, serve, &t);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  pthread_attr_destroy(&attr);
  return rc == 0;
}

// Hands the job to an idle solving thread, or to a new one; false when
// every solving thread is busy and no more may be started.
bool hand_over(const std::shared_ptr<SolveJob>& job) {
  SolvingThreads& t = *threads_now;
  std::lock_guard<std::mutex> g(t.lock);
  // The idle threads count until they wake: each takes one job.
  if (t.queue.size() < t.idle) {
    t.queue.push_back(job);
    t.wake.notify_one();
    return true;
  }
  if (t.started >= kMostSolvingThreads) return false;
  t.queue.push_back(job);
  if (start_solving_thread(t)) {
    ++t.started;
    return true;
  }
  t.queue.pop_back();
  return false;
}

}  // namespace

unsigned forks_so_far() { return forks.load(); }

void raise_forked_solve() {
  throw PelmoraException(PMR_ERROR_OPTIMIZATION_IN_PROGRESS,
                         "The model is being solved in the process this one was forked from");
}

bool relay_to_caller(PMRtask task, void* arg) {
  SolveJob* job = serving;
  if (!job) return false;
  Relay relay{task, arg};
  job->request.store(&relay);
  sem_post(&job->wake);
  while (sem_wait(&job->answered) != 0) {
  }
  return true;
}

void solve_beside_handlers(PMRmodel* model, InterruptWatch& watch, const std::function<void()>& call) {
  auto job = std::make_shared<SolveJob>(call, &watch, model);
  unsigned generation = forks.load();
  if (!hand_over(job)) {
    Py_BEGIN_ALLOW_THREADS
    call();
    Py_END_ALLOW_THREADS
    return;
  }
  auto forked = [&] { return forks.load() != generation; };
  PyThreadState* state = PyEval_SaveThread();
  for (;;) {
    job->wait_tick();
    if (forked()) break;
    if (const Relay* relay = job->request.exchange(nullptr)) {
      PyEval_RestoreThread(state);
      PMRrunforsolve(model, relay->task, relay->arg);
      state = PyEval_SaveThread();
      if (forked()) break;  // in a callback: the child does not go back to a solve it lacks
      sem_post(&job->answered);
      continue;
    }
    if (job->finished.load()) break;
    if (watch.stopping()) continue;  // the first exception is the one raised
    PyEval_RestoreThread(state);
    watch.check();
    state = PyEval_SaveThread();
  }
  PyEval_RestoreThread(state);
  if (forked()) raise_forked_solve();
}

}  // namespace rv
