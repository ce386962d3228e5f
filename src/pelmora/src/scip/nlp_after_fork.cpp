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

// Registered as the library is loaded: registered at a first SCIP run, the
// handler would wait for a fork under way on another thread, inside a
// static's initialisation that such a fork's child could never end.
const int kForkHandler = pthread_atfork(nullptr, nullptr, in_child);

}  // namespace

RunUnderWay::RunUnderWay() { runs.fetch_add(1); }

RunUnderWay::~RunUnderWay() { runs.fetch_sub(1); }

bool nlp_heuristics_safe() { return !unsafe.load(); }

}  // namespace pelmora::scip
