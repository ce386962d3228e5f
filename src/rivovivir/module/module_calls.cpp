#include "module/module_calls.h"

#include "module/api.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace rv {
namespace {

// Changed and read with the interpreter lock held, apart from `arriving`.
thread_local int depth = 0;  // nested module calls of this thread
int threads_inside = 0;      // threads with a module call under way
bool closed = false;
std::thread::id closer;
std::atomic<int> arriving{0};

[[noreturn]] void park() {
  PyEval_SaveThread();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The child of a fork has only the thread that forked: no other thread's
// call is under way there.
void forget_other_threads() {
  threads_inside = depth > 0 ? 1 : 0;
  arriving.store(0);
}
const int kForkHandler = pthread_atfork(nullptr, nullptr, forget_other_threads);

}  // namespace

ModuleCall::ModuleCall() {
  if (depth == 0) {
    if (closed && std::this_thread::get_id() != closer) park();
    ++threads_inside;
  }
  ++depth;
}

ModuleCall::~ModuleCall() {
  if (--depth == 0) --threads_inside;
}

ModuleArrival::ModuleArrival() { arriving.fetch_add(1); }

ModuleArrival::~ModuleArrival() { arriving.fetch_sub(1); }

void close_module_calls() {
  closer = std::this_thread::get_id();
  closed = true;
}

bool other_module_calls() {
  return threads_inside > (depth > 0 ? 1 : 0) || arriving.load() > 0;
}

}  // namespace rv
