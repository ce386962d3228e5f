// The feasibility model: every element kept, every objective removed.
#include "derived/derived.h"

namespace pelmora::derived {

void remove_objectives(ModelData& d) {
  std::fill(d.vars.obj.begin(), d.vars.obj.end(), 0.0);
  d.obj_constant = 0.0;
  d.qobj_row.clear();
  d.qobj_col.clear();
  d.qobj_val.clear();
  d.objectives.assign(1, ObjectiveSettings());
  d.objn_coef.clear();
  d.pwl = PiecewiseObjectives();
  for (Scenario& s : d.scenarios) s.obj.clear();
}

ModelData feasibility(const ModelData& source) {
  ModelData d = source;
  remove_objectives(d);
  return d;
}

}  // namespace pelmora::derived
