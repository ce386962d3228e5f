// The continuous relaxation and the fixed model: both keep every variable
// and row, state SOS and general constraints by their reformulation, and
// change the types and bounds of the integer variables.
#include <cmath>

#include "attrs/attr_table.h"
#include "derived/derived.h"

namespace pelmora::derived {
namespace {

// Below this a semi-continuous value counts as switched off.
constexpr double kOffTolerance = 1e-6;

// The values of the model's columns and then of its reformulation's
// columns at the last solution, or a failure when there is none.
std::vector<double> solution_values(const Model& m, size_t columns) {
  const Solution* s = m.solution();
  if (s && s->solution_count > 0) {
    auto it = s->element_number.find(A_X);
    if (it != s->element_number.end() && it->second.size() + s->auxiliary_x.size() == columns) {
      std::vector<double> x = it->second;
      x.insert(x.end(), s->auxiliary_x.begin(), s->auxiliary_x.end());
      return x;
    }
  }
  fail(PMR_ERROR_DATA_NOT_AVAILABLE, "The model has no solution to fix its integer variables at");
}

}  // namespace

ModelData relaxed(const Model& m) {
  ModelData d = reformulated(m, nullptr);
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
  ModelData d = reformulated(m, nullptr);
  Columns& v = d.vars;
  const std::vector<double> x = solution_values(m, static_cast<size_t>(v.size()));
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
