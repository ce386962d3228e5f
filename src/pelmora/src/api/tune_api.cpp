// The parameter tuner.
#include "api/handles.h"
#include "tune/tuner.h"

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

int PMRtunemodel(PMRmodel* model) { return run_solve(model, tune::tune); }

int PMRgettuneresult(PMRmodel* model, int i) {
  // The index is passed on as given; any range check is up to apply_result.
  return on_model(model, [&](Model& m) { tune::apply_result(m, i); });
}

}  // extern "C"
