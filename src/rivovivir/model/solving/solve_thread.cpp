#include "model/solving/solve_thread.h"

#include "model/solving/interpreter_lock.h"
#include "model/solving/solve_shutdown.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>

namespace rv {
namespace {

// How often the waiting main thread runs the pending handlers (a signal
// that reaches it has them run at once, or at the end of a look).
constexpr long kHandlerTickNs = 50L * 1000 * 1000;
constexpr long kSecondNs = 1000L * 1000 * 1000;
// How long a thread that waits for the other side of a solve looks for it
// before it sleeps: waking a sleeping thread costs tens of microseconds each
// way. The caller looks longest at the start, when a small solve may end
// soon; after a callback, the next one (a burst of log lines) comes soon or
// not for a while. A solving thread that has finished looks for the next
// solve of a program that solves one model after another. Looking keeps the
// processor: on a busy machine, a thread that gave it up would get it back
// far later than the other side answers. It yields it now and then all the
// same: the other side, just woken, is often queued on the looking thread's
// own processor (the scheduler puts a woken thread beside its waker), and
// waited there for the whole look (the solve's start took 1 to 4 ms on a
// loaded machine, as long as a small QP's whole solve).
constexpr long kFirstNewsNs = 1000L * 1000;
constexpr long kNextNewsNs = 100L * 1000;
constexpr long kAnswerNs = 100L * 1000;
constexpr long kNextSolveNs = 300L * 1000;
// At least the stack the main thread usually has: the solver recurses.
constexpr size_t kLeastStack = size_t{8} << 20;
// Idle solving threads kept for later solves; one more ends.
constexpr size_t kKeptIdle = 4;
// The solver's worker threads stay with a solving thread for its next solve
// (starting them cost a small solve ten times its work); one asleep this
// long without a solve ends them, rather than hold them all the while.
constexpr auto kReleaseAfter = std::chrono::seconds(1);

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

long elapsed_ns(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * kSecondNs + (now.tv_nsec - since.tv_nsec);
}

// Busy waits for up to `budget_ns` until ready() holds, yielding the processor
// between rounds of looks (above): true when it does.
template <class Ready>
bool ready_soon(long budget_ns, Ready&& ready) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if ((i & 63) != 0) {
      cpu_relax();
      continue;
    }
    if (elapsed_ns(start) > budget_ns) return false;
    sched_yield();
  }
}

// Takes `sem` when it is posted within `budget_ns`.
bool take_soon(sem_t* sem, long budget_ns) {
  return ready_soon(budget_ns, [sem] { return sem_trywait(sem) == 0; });
}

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

  // Looks for the solving thread's news (a call back, or the end) for up to
  // `look_ns`, without sleeping: a signal does not cut this short.
  void look_for_news(long look_ns) { take_soon(&wake, look_ns); }

  // Sleeps until the solving thread calls back or returns, for one tick at
  // most, or until a signal reaches this thread.
  void sleep_for_news() {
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
// costs the solver a setup of its own), up to kKeptIdle of them. Never
// destroyed: they wait on it until the process ends.
struct SolvingThreads {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::shared_ptr<SolveJob>> queue;
  std::atomic<size_t> queued{0};  // the queue's size, looked at without the lock
  size_t looking = 0;             // threads looking for the next job, awake
  size_t idle = 0;                // threads asleep until notified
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

// Takes the next job, looking for it a while before sleeping; null when
// enough threads are idle already. Lock held.
std::shared_ptr<SolveJob> next_job(SolvingThreads& t, std::unique_lock<std::mutex>& g) {
  if (t.queue.empty()) {
    ++t.looking;
    g.unlock();
    ready_soon(kNextSolveNs, [&t] { return t.queued.load() > 0; });
    g.lock();
    --t.looking;
  }
  bool holds = true;  // may hold the solver's worker threads
  while (t.queue.empty()) {
    if (t.idle >= kKeptIdle) return nullptr;
    ++t.idle;
    if (!holds) {
      t.wake.wait(g);
    } else if (t.wake.wait_for(g, kReleaseAfter) == std::cv_status::timeout) {
      holds = false;
      // Still counted idle: a job queued meanwhile is taken below.
      g.unlock();
      PMRreleasethreads();
      g.lock();
    }
    --t.idle;
  }
  std::shared_ptr<SolveJob> job = std::move(t.queue.front());
  t.queue.pop_front();
  t.queued.store(t.queue.size());
  return job;
}

void* serve(void* arg) {
  SolvingThreads& t = *static_cast<SolvingThreads*>(arg);
  std::unique_lock<std::mutex> g(t.lock);
  while (std::shared_ptr<SolveJob> job = next_job(t, g)) {
    g.unlock();
    run_job(*job);
    job.reset();
    g.lock();
  }
  g.unlock();
  PMRreleasethreads();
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

// Hands the job to an idle solving thread, or to a new one; false when no
// thread could be started.
bool hand_over(const std::shared_ptr<SolveJob>& job) {
  SolvingThreads& t = *threads_now;
  std::lock_guard<std::mutex> g(t.lock);
  t.queue.push_back(job);
  t.queued.store(t.queue.size());
  // The threads looking and the idle ones count until they take a job:
  // each takes one.
  if (t.queue.size() <= t.looking) return true;
  if (t.queue.size() <= t.looking + t.idle) {
    t.wake.notify_one();
    return true;
  }
  if (start_solving_thread(t)) return true;
  t.queue.pop_back();
  t.queued.store(t.queue.size());
  return false;
}

// The solve on this thread, as it ran before solving threads: the lock
// released around it unless kept.
void solve_here(bool keep_lock, const std::function<void()>& call) {
  if (keep_lock) {
    SolveKeepingLock keeping;
    call();
    return;
  }
  Py_BEGIN_ALLOW_THREADS
  call();
  Py_END_ALLOW_THREADS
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
  if (!take_soon(&job->answered, kAnswerNs))
    while (sem_wait(&job->answered) != 0) {
    }
  return true;
}

bool solve_on_solving_thread(PMRmodel* model, InterruptWatch* watch, bool keep_lock,
                             const std::function<void()>& call) {
  auto job = std::make_shared<SolveJob>(call, watch, model);
  unsigned generation = forks.load();
  if (!hand_over(job)) {
    solve_here(keep_lock, call);
    return true;
  }
  auto forked = [&] { return forks.load() != generation; };
  bool runs_handlers = !keep_lock && watch && watch->runs_handlers();
  PyThreadState* state = keep_lock ? nullptr : PyEval_SaveThread();
  auto take_lock = [&] {
    if (!keep_lock) PyEval_RestoreThread(state);
  };
  auto give_lock = [&] {
    if (!keep_lock) state = PyEval_SaveThread();
  };
  // Looks for news a while at the start and after each call back, sleeps
  // otherwise. The handlers of the signals that came meanwhile run when a
  // look ends without news, a sleep ends or a signal cuts a sleep short:
  // within a look's length when a signal reaches this thread, within a tick
  // when it reaches another one.
  for (long look_ns = kFirstNewsNs;;) {
    if (look_ns > 0) job->look_for_news(look_ns);
    else job->sleep_for_news();
    look_ns = 0;
    if (forked()) break;
    if (const Relay* relay = job->request.exchange(nullptr)) {
      // Once the exit hook has run, only a solve that keeps the lock runs
      // Python code: the interpreter is on its way out.
      if (keep_lock || !interpreter_exiting()) {
        take_lock();
        if (keep_lock || !interpreter_exiting()) PMRrunforsolve(model, relay->task, relay->arg);
        give_lock();
      }
      if (forked()) break;  // in a callback: the child does not go back to a solve it lacks
      sem_post(&job->answered);
      look_ns = kNextNewsNs;
      continue;
    }
    if (job->finished.load()) break;
    if (!runs_handlers || watch->stopping()) continue;  // the first exception is the one raised
    take_lock();
    watch->check();
    give_lock();
  }
  take_lock();
  return !forked();
}

}  // namespace rv
