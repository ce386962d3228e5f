#include "scip/nlp_threads.h"

#include <atomic>

namespace pelmora::scip {
namespace {

// The size of the interpreter's tables in libscip (its build for
// pyscipopt 6.3.0 is thread-safe, with CppAD's limit at 64).
constexpr int kNumbers = 64;

// Numbers that may be taken. The thread that loads libscip may take one as
// libscip sets the interpreter up, and is counted from the start.
std::atomic<int> taken{1};

// Whether this thread was counted. A forked child keeps the thread that
// forked, its number and the count.
thread_local bool numbered = false;

}  // namespace

bool nlp_thread_numbered() {
  if (numbered) return true;
  for (int seen = taken.load(); seen < kNumbers;)
    if (taken.compare_exchange_weak(seen, seen + 1)) return numbered = true;
  return false;
}

}  // namespace pelmora::scip
