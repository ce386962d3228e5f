// Results of the last solve, filled by the solver; absent values read as
// "data not available".
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/deferred_results.h"

namespace pelmora {

// What the solve of one scenario of a multi-scenario model found: its
// solution (empty: none), the solution's objective value and the bound.
struct ScenarioResult {
  std::vector<double> x;
  double objective = 0.0, bound = 0.0;
};

struct Solution {
  int status = 1;  // PMR_LOADED
  int solution_count = 0;
  std::unordered_map<int, double> model_number;            // by attribute id (ObjVal, Runtime, ...)
  std::unordered_map<int, int> model_integer;              // by attribute id (BarIterCount, ...)
  std::unordered_map<int, std::vector<double>> element_number;  // X, RC, Pi, Slack, ...
  std::unordered_map<int, std::vector<int>> element_integer;    // VBasis, CBasis, IIS flags, ...
  std::vector<std::vector<double>> pool_x;                 // Xn by SolutionNumber
  std::vector<double> pool_objective;                      // PoolObjVal by SolutionNumber
  std::vector<std::vector<double>> objective_values;       // ObjNVal by SolutionNumber, then ObjNumber
  std::vector<ScenarioResult> scenario_results;            // ScenNX, ScenNObjVal, ScenNObjBound by ScenarioNumber
  // Values of the columns a reformulation added (SOS, general constraints,
  // piecewise-linear objectives), in the reformulation's order; never shown
  // as attributes.
  std::vector<double> auxiliary_x;
  // What is computed only when first read (shared by copies of the results).
  std::shared_ptr<DeferredResults> deferred;
};

}  // namespace pelmora
