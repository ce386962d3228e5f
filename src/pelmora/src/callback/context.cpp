#include "callback/context.h"

#include <mutex>
#include <unordered_set>

#include "core/fork_locks.h"

namespace pelmora::callback {
namespace {

struct LiveSet {
  std::mutex lock;
  std::unordered_set<const void*> contexts;
};

LiveSet& live_set() {
  static LiveSet* set = new LiveSet();  // never destroyed: callbacks may run during exit
  return *set;
}

// Every callback call takes the lock, on whatever thread runs the solve: it
// is held across a fork, and a child forked inside a callback finds that
// callback's context live.
const bool kHeldAcrossFork = (hold_across_fork(ForkRank::CallbackContexts, live_set().lock), true);

}  // namespace

LiveContext::LiveContext(CallbackContext* context) : context_(context) {
  LiveSet& s = live_set();
  std::lock_guard<std::mutex> g(s.lock);
  s.contexts.insert(context_);
}

LiveContext::~LiveContext() {
  LiveSet& s = live_set();
  std::lock_guard<std::mutex> g(s.lock);
  s.contexts.erase(context_);
}

CallbackContext* live_context(void* cbdata) {
  LiveSet& s = live_set();
  std::lock_guard<std::mutex> g(s.lock);
  return s.contexts.count(cbdata) ? static_cast<CallbackContext*>(cbdata) : nullptr;
}

}  // namespace pelmora::callback
