#include "solve/highs_instance.h"

#include <vector>

#include "core/errors.h"
#include "solve/highs_c.h"

namespace pelmora::solve {
namespace {

// The numbering of HiGHS's log types, as its logging callback reports them.
constexpr int kLogWarning = 4;
constexpr int kLogError = 5;

thread_local int runs_on_thread = 0;
thread_local int solves_on_thread = 0;
// Whether the outermost run or solve on this thread starts the thread's
// scheduler: not so on one of HiGHS's worker threads (a callback that
// solves), which shares the scheduler of the run it works for, nor where
// the thread keeps one.
thread_local bool starts_scheduler = false;
// A scheduler started by a solve stays for the thread's next solves, with
// the thread count they were asked for (starting its workers and joining
// them cost a small LP 2 to 3 ms a solve, ten times its solve).
thread_local bool keeps_scheduler = false;
thread_local int kept_for_threads = 0;
thread_local int solve_threads = 0;  // asked for by the outermost solve under way

// Instances released inside a run, destroyed when the outermost run returns.
std::vector<void*>& released_inside_runs() {
  thread_local std::vector<void*> released;
  return released;
}

bool outermost() { return runs_on_thread == 0 && solves_on_thread == 0; }

// Destroys h, or keeps it until the outermost run on this thread returns.
void dispose(void* h) {
  if (runs_on_thread > 0) released_inside_runs().push_back(h);
  else Highs_destroy(h);
}

// HiGHS keeps a scheduler with its worker threads for each thread that has
// run it, until that thread ends. Its workers are joined here (left to end
// on their own, they outlive their scheduler by an unknown while), and the
// next run starts them with that run's thread count.
void end_scheduler() {
  starts_scheduler = false;
  keeps_scheduler = false;
  Highs_resetThreadScheduler(1);
}

}  // namespace

HighsInstance::RunOnThread::RunOnThread() {
  if (outermost()) starts_scheduler = !keeps_scheduler && Highs_getThreadSchedulerNumThreads() == 0;
  ++runs_on_thread;
}

HighsInstance::RunOnThread::~RunOnThread() {
  if (--runs_on_thread > 0) return;
  std::vector<void*> released;
  released.swap(released_inside_runs());
  for (void* h : released) Highs_destroy(h);
  // A run outside any solve ends the workers it started.
  if (outermost() && starts_scheduler) end_scheduler();
}

HighsInstance::SolveOnThread::SolveOnThread(int threads) {
  if (outermost()) {
    if (keeps_scheduler && kept_for_threads != threads) end_scheduler();
    starts_scheduler = !keeps_scheduler && Highs_getThreadSchedulerNumThreads() == 0;
    solve_threads = threads;
  }
  ++solves_on_thread;
}

HighsInstance::SolveOnThread::~SolveOnThread() {
  --solves_on_thread;
  if (!outermost() || !starts_scheduler) return;
  starts_scheduler = false;
  if (Highs_getThreadSchedulerNumThreads() == 0) return;
  keeps_scheduler = true;
  kept_for_threads = solve_threads;
}

void HighsInstance::release_kept_threads() {
  if (outermost() && keeps_scheduler) end_scheduler();
}

HighsInstance::HighsInstance() { make(); }

HighsInstance::HighsInstance(std::function<void(HighsInstance&)> prepare) : prepare_(std::move(prepare)) {}

void HighsInstance::make() const {
  highs_ = Highs_create();
  if (!highs_) fail(PMR_ERROR_OUT_OF_MEMORY, "Unable to create a HiGHS instance");
  if (!prepare_) return;
  std::function<void(HighsInstance&)> prepare = std::move(prepare_);
  prepare_ = nullptr;
  try {
    prepare(const_cast<HighsInstance&>(*this));
  } catch (...) {
    // Made again, and prepared, at the next use.
    dispose(highs_);
    highs_ = nullptr;
    prepare_ = std::move(prepare);
    throw;
  }
}

HighsInstance::~HighsInstance() {
  if (highs_) dispose(highs_);
}

void HighsInstance::check(int status, const char* call, int code) const {
  if (status != kHighsStatusError) return;
  std::string why = last_problem_.empty() ? std::string("no message") : last_problem_;
  fail(code ? code : PMR_ERROR_INTERNAL, "HiGHS failed in ", call, ": ", why);
}

void HighsInstance::note_log(int log_type, std::string_view text) {
  if (log_type != kLogWarning && log_type != kLogError) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  last_problem_.assign(text);
}

void HighsInstance::set_bool(const char* option, bool value) {
  check(Highs_setBoolOptionValue(highs_, option, value ? 1 : 0), option);
}

void HighsInstance::set_int(const char* option, int value) {
  check(Highs_setIntOptionValue(highs_, option, value), option);
}

void HighsInstance::set_double(const char* option, double value) {
  check(Highs_setDoubleOptionValue(highs_, option, value), option);
}

void HighsInstance::set_string(const char* option, const char* value) {
  check(Highs_setStringOptionValue(highs_, option, value), option);
}

}  // namespace pelmora::solve
