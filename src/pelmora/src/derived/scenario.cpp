// One scenario of a multi-scenario model as a model of its own: the
// scenario's bounds, objective coefficients and right-hand sides replace the
// base model's where the scenario sets them.
#include "derived/derived.h"
#include "model/attr_common.h"

namespace pelmora::derived {
namespace {

// Applies the set entries (not PMR_UNDEFINED) of a scenario array.
template <class Apply>
void each_set(const std::vector<double>& values, Apply apply) {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] != PMR_UNDEFINED) apply(static_cast<int>(i), values[i]);
}

}  // namespace

ModelData with_scenario(ModelData base, const Scenario& s) {
  Columns& v = base.vars;
  Rows& r = base.rows;
  int n = v.size(), m = r.size();
  each_set(s.lb, [&](int j, double value) { if (j < n) v.lb[j] = value; });
  each_set(s.ub, [&](int j, double value) { if (j < n) v.ub[j] = value; });
  each_set(s.obj, [&](int j, double value) { if (j < n) v.obj[j] = value; });
  each_set(s.rhs, [&](int i, double value) {
    if (i >= m) return;
    if (r.sense[i] != '<') r.lo[i] = value;
    if (r.sense[i] != '>') r.hi[i] = value;
  });
  return base;
}

ModelData single_scenario(const ModelData& source, int k) {
  if (source.scenarios.empty()) fail(PMR_ERROR_INVALID_ARGUMENT, "The model has no scenarios");
  const Scenario& s = chosen_scenario(source, k);
  ModelData d = source;
  d.scenarios.clear();
  return with_scenario(std::move(d), s);
}

}  // namespace pelmora::derived
