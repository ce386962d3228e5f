// Derived models and the feasibility relaxation. A derived model is a new
// model on the environment its source was made on; the failures of these
// calls are kept on that environment (and on the source model).
#include "api/handles.h"
#include "attrs/attr_table.h"
#include "derived/derived.h"
#include "feasrelax/feasrelax.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// Where a failure of a derivation is kept: the environment the model was
// made on, or the thread's last error once that environment is gone.
ErrorText& creator_slot(PMRmodel* handle) {
  Environment* creator = lookup(creator_env_handle(handle));
  return creator ? creator->error : thread_error();
}

template <class Make>
int derive(PMRmodel* handle, PMRmodel** derivedP, Make make) {
  if (derivedP) *derivedP = nullptr;
  Model* m = lookup(handle);
  if (!m) return handle_failure(handle);
  ErrorText& slot = creator_slot(handle);
  if (!m->solve_hooks.usable_here()) {
    slot = kModelBusy;
    return busy_failure(*m);
  }
  int rc = guarded(slot, [&] {
    if (!derivedP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL model pointer");
    std::unique_ptr<Model> made = m->derive(make(*m));
    *derivedP = register_model(made.release(), creator_env_handle(handle));
  });
  if (rc) m->error = slot;
  return rc;
}

}  // namespace

extern "C" {

int PMRrelaxmodel(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) { return derived::relaxed(m); });
}

int PMRfixmodel(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) { return derived::fixed(m); });
}

int PMRpresolvemodel(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) { return derived::presolved(m); });
}

int PMRdualmodel(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) { return derived::dual(m.data()); });
}

int PMRfeasibility(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) { return derived::feasibility(m.data()); });
}

int PMRlinearizemodel(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) { return derived::linearized(m); });
}

int PMRsinglescenariomodel(PMRmodel* model, PMRmodel** derivedP) {
  return derive(model, derivedP, [](const Model& m) {
    return derived::single_scenario(m.data(), m.env().params.get_int(P_ScenarioNumber));
  });
}

int PMRfeasrelax(PMRmodel* model, int relaxobjtype, int minrelax, const double* lbpen, const double* ubpen,
                 const double* rhspen, double* feasobjP) {
  // A solve (with minrelax): stopped by terminate and, when armed, Ctrl-C.
  return run_solve(model, [&](Model& m) {
    double value = feasrelax::relax_for_feasibility(m, relaxobjtype, minrelax != 0, {lbpen, ubpen, rhspen});
    if (feasobjP) *feasobjP = value;
  });
}

}  // extern "C"
