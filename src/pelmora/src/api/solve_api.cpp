// Solving: optimize, IIS, the solver callback, terminate and Ctrl-C.
#include "api/handles.h"
#include "solve/optimize.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// Runs a solve; a model its own callback freed meanwhile goes once it returns.
template <class Solve>
int solve_model(PMRmodel* handle, Solve&& solve) {
  Model* model = lookup(handle);
  if (!model) return handle_failure(handle);
  if (!model->solve_hooks.usable_here()) return busy_failure();
  int rc = guarded(model->error, [&] { solve(*model); });
  if (model->solve_hooks.free_when_solved && !model->solve_hooks.solving()) free_model(handle, model);
  return rc;
}

}  // namespace

extern "C" {

int PMRoptimize(PMRmodel* model) { return solve_model(model, solve::optimize); }

int PMRcomputeIIS(PMRmodel* model) { return solve_model(model, solve::compute_iis); }

void PMRsetsignal(PMRmodel* handle) {
  if (Model* model = lookup(handle)) model->solve_hooks.signal_armed = true;
}

void PMRterminate(PMRmodel* handle) {
  if (Model* model = lookup(handle)) model->terminate_requested = true;
}

int PMRsetcallbackfunc(PMRmodel* model, PMRcallback cb, void* usrdata) {
  return on_model(model, [&](Model& m) {
    m.check_not_solving();
    m.solve_hooks.callback = cb ? SolverCallback{cb, usrdata, model} : SolverCallback{};
  });
}

}  // extern "C"
