#include "scip/scaling.h"

#include <algorithm>
#include <cmath>

namespace pelmora::scip {

Units choose_units(const ModelData& d, const reformulate::Reformulation& r, const std::vector<double>& cost) {
  Units u;
  u.column.assign(d.vars.size() + r.columns.size(), 1.0);
  return u;
}

double row_factor(const std::vector<double>& values, double lhs, double rhs) { return 1.0; }

}  // namespace pelmora::scip
