// The continuous relaxation and the fixed model: both keep every element and
// change the variables' types and bounds only.
#include <cmath>

#include "attrs/attr_table.h"
#include "derived/derived.h"

namespace pelmora::derived {
namespace {

// Below this a semi-continuous value counts as switched off.
constexpr double kOffTolerance = 1e-6;

// The solution values X of the model's last solve, or a failure when it has none.
const std::vector<double>& solution_values(const Model& m) {
  const Solution* s = m.solution();
  if (s && s->solution_count > 0) {
    auto it = s->element_number.find(A_X);
    if (it != s->element_number.end() && static_cast<int>(it->second.size()) == m.num_vars()) return it->second;
  }
  fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The model has no solution to fix its integer variables at");
}

}  // namespace

ModelData relaxed(const ModelData& source) {
  refuse_special_constraints(source, "Relaxing");
  ModelData d = source;
  Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    switch (v.type[j]) {
      case 'B':
        v.lb[j] = std::max(v.lb[j], 0.0);
        v.ub[j] = std::min(v.ub[j], 1.0);
        break;
      case 'S':
      case 'N':  // the hull of {0} and [lb, ub]
        v.lb[j] = std::min(v.lb[j], 0.0);
        v.ub[j] = std::max(v.ub[j], 0.0);
        break;
    }
    v.type[j] = 'C';
  }
  return d;
}

ModelData fixed(const Model& m) {
  refuse_special_constraints(m.data(), "Fixing");
  const std::vector<double>& x = solution_values(m);
  ModelData d = m.data();
  Columns& v = d.vars;
  for (int j = 0; j < v.size(); ++j) {
    switch (v.type[j]) {
      case 'B':
      case 'I':
      case 'N':
        v.lb[j] = v.ub[j] = std::round(x[j]);
        break;
      case 'S':  // switched off stays at 0; switched on keeps its range
        if (std::fabs(x[j]) <= kOffTolerance) v.lb[j] = v.ub[j] = 0.0;
        break;
    }
    v.type[j] = 'C';
  }
  return d;
}

}  // namespace pelmora::derived
