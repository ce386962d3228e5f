// What the derivations share: model-kind tests, refusals and the clearing of
// data that belonged to the source's elements one by one.
#include "derived/derived.h"

namespace pelmora::derived {

bool has_integer_columns(const Columns& v) {
  for (char t : v.type)
    if (t != 'C') return true;
  return false;
}

void refuse_special_constraints(const ModelData& d, const char* action) {
  if (d.sos.size() > 0) fail(PMR_ERROR_NOT_SUPPORTED, action, " models with SOS constraints is not supported yet");
  if (d.gen.size() > 0)
    fail(PMR_ERROR_NOT_SUPPORTED, action, " models with general constraints is not supported yet");
}

void drop_element_data(ModelData& d) {
  d.var_extra = ElementExtras();
  d.row_extra = ElementExtras();
  d.sos_extra = ElementExtras();
  d.qc_extra = ElementExtras();
  d.gen_extra = ElementExtras();
  d.starts.clear();
  d.objectives.assign(1, ObjectiveSettings());
  d.objn_coef.clear();
  d.scenarios.clear();
  d.pwl = PiecewiseObjectives();
}

std::string element_name(const std::string& name, const char* prefix, int index) {
  return name.empty() ? cat(prefix, index) : name;
}

}  // namespace pelmora::derived
