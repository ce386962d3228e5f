// Solving: optimize, IIS, the solver callback, terminate and Ctrl-C.
#include "api/handles.h"
#include "iis/compute_iis.h"
#include "solve/highs_instance.h"
#include "solve/interrupt_signal.h"
#include "solve/user_optimize.h"

#include <optional>

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

int PMRoptimize(PMRmodel* model) { return run_solve(model, solve::optimize_for_user); }

int PMRcomputeIIS(PMRmodel* model) { return run_solve(model, iis::compute_iis); }

void PMRsetsignal(PMRmodel* handle) {
  // A handle that lookup rejects is passed over silently, and arm_here is then not called.
  if (Model* model = lookup(handle)) model->solve_hooks.arm_signal(solve::arm_here());
}

void PMRreleasethreads(void) { solve::HighsInstance::release_kept_threads(); }

void PMRbeginsignalwatch(void) { solve::begin_signal_hold(); }

void PMRendsignalwatch(void) { solve::end_signal_hold(); }

void PMRsetinterruptcheck(PMRinterruptcheck check, void* usrdata) { solve::set_interrupt_check(check, usrdata); }

void PMRterminate(PMRmodel* handle) { request_stop(handle); }

int PMRsetcallbackfunc(PMRmodel* model, PMRcallback cb, void* usrdata) {
  return on_model(model, [&](Model& m) {
    // Comes first so that the callback is not replaced while a solve may be using it.
    m.check_not_solving();
    // Keeps the public handle, not the Model. A null cb stores an empty SolverCallback, which
    // drops the old usrdata as well.
    m.solve_hooks.callback = cb ? SolverCallback{cb, usrdata, model} : SolverCallback{};
  });
}

void PMRrunforsolve(PMRmodel* handle, PMRtask task, void* arg) {
  // Declared outside the try block so that the mark lasts until the task has returned.
  std::optional<InsideCallback> inside;
  try {
    if (Model* model = lookup(handle)) inside.emplace(&model->solve_hooks);
  } catch (...) {
    // Without the mark the task still runs; the model then refuses its calls.
  }
  // Runs even when the handle is unknown, and outside the try, so an exception of the task is not
  // swallowed here.
  task(arg);
}

}  // extern "C"
