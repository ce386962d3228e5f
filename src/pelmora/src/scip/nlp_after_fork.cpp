#include "scip/nlp_after_fork.h"

#include <pthread.h>

#include <atomic>

namespace pelmora::scip {
namespace {

std::atomic<int> runs{0};
std::atomic<bool> unsafe{false};

void in_child() {
  if (runs.load() > 0) unsafe.store(true);
}

void watch_forks() {
  static const int registered = pthread_atfork(nullptr, nullptr, in_child);
  (void)registered;
}

}  // namespace

RunUnderWay::RunUnderWay() {
  watch_forks();
  runs.fetch_add(1);
}

RunUnderWay::~RunUnderWay() { runs.fetch_sub(1); }

bool nlp_heuristics_safe() { return !unsafe.load(); }

}  // namespace pelmora::scip
