#include "model/solve_hooks.h"

#include <vector>

namespace pelmora {
namespace {

// The solves whose callbacks run on this thread, innermost last.
std::vector<const SolveHooks*>& callbacks_on_this_thread() {
  thread_local std::vector<const SolveHooks*> stack;
  return stack;
}

}  // namespace

InsideCallback::InsideCallback(const SolveHooks* hooks) {
  callbacks_on_this_thread().push_back(hooks);
}

InsideCallback::~InsideCallback() { callbacks_on_this_thread().pop_back(); }

bool InsideCallback::active(const SolveHooks* hooks) {
  for (const SolveHooks* h : callbacks_on_this_thread())
    if (h == hooks) return true;
  return false;
}

}  // namespace pelmora
