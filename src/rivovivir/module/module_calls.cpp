#include "module/module_calls.h"

#include "module/api.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace rv {

namespace module_calls {
__thread int depth __attribute__((tls_model("initial-exec"))) = 0;
int threads_inside = 0;
bool closed = false;
}  // namespace module_calls

namespace {

using module_calls::closed;
using module_calls::depth;
using module_calls::threads_inside;

std::thread::id closer;
std::atomic<int> arriving{0};  // changed without the lock

// The child of a fork has only the thread that forked: no other thread's
// call is under way there.
void forget_other_threads() {
  threads_inside = depth > 0 ? 1 : 0;
  arriving.store(0);
}
const int kForkHandler = pthread_atfork(nullptr, nullptr, forget_other_threads);

}  // namespace

void module_calls::admit_after_close() {
  if (std::this_thread::get_id() == closer) return;
  PyEval_SaveThread();
  park_for_good();
}

void module_calls::park_for_good() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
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
