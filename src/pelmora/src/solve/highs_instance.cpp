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
// solves), which shares the scheduler of the run it works for.
thread_local bool starts_scheduler = false;

// Instances released inside a run, destroyed when the outermost run returns.
std::vector<void*>& released_inside_runs() {
  thread_local std::vector<void*> released;
  return released;
}

bool outermost() { return runs_on_thread == 0 && solves_on_thread == 0; }

// HiGHS keeps a scheduler with its worker threads for each thread that has
// run it, until that thread ends: a thread kept idle for later solves would
// hold them all the while. Its workers end with the outermost run or solve,
// joined here (left to end on their own, they outlive it by an unknown
// while), and the next run starts them with that run's thread count.
void end_scheduler() {
  if (!starts_scheduler) return;
  starts_scheduler = false;
  Highs_resetThreadScheduler(1);
}

}  // namespace

HighsInstance::RunOnThread::RunOnThread() {
  if (outermost()) starts_scheduler = Highs_getThreadSchedulerNumThreads() == 0;
  ++runs_on_thread;
}

HighsInstance::RunOnThread::~RunOnThread() {
  if (--runs_on_thread > 0) return;
  std::vector<void*> released;
  released.swap(released_inside_runs());
  for (void* h : released) Highs_destroy(h);
  if (outermost()) end_scheduler();
}

HighsInstance::SolveOnThread::SolveOnThread() {
  if (outermost()) starts_scheduler = Highs_getThreadSchedulerNumThreads() == 0;
  ++solves_on_thread;
}

HighsInstance::SolveOnThread::~SolveOnThread() {
  --solves_on_thread;
  if (outermost()) end_scheduler();
}

HighsInstance::HighsInstance() : highs_(Highs_create()) {
  if (!highs_) fail(PMR_ERROR_OUT_OF_MEMORY, "Unable to create a HiGHS instance");
}

HighsInstance::~HighsInstance() {
  if (runs_on_thread > 0) released_inside_runs().push_back(highs_);
  else Highs_destroy(highs_);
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
