// SCIP's answer read back on the model, in the model's units: the status,
// the solutions SCIP stored (best first: X, the pool), the objective values
// valued on the model at each point, the bound and the gap, the counts.
//
// A point counts as a solution where it keeps the model as SCIP holds it:
// bounds and rows within FeasibilityTol relative to their size where that
// exceeds 1 (absolute below), integrality within IntFeasTol (integer values
// that close are taken as the integers); others are dropped. OPTIMAL stands
// only where the best solution is within MIPGap (or MIPGapAbs) of SCIP's
// bound; otherwise the answer is SUBOPTIMAL.
#pragma once

#include <memory>
#include <vector>

#include "model/solution.h"
#include "scip/handover.h"
#include "scip/parameters.h"

namespace pelmora::scip {

// One solution read back: the model's columns, then the reformulation's.
struct ScipPoint {
  std::vector<double> x;
  double objective = 0.0;  // the model's objective 0 at x
  double level = 0.0;      // the objective optimised (a level's blend), at x
};

// The solutions SCIP stored that keep the model, best first; `level` values
// the objective optimised.
std::vector<ScipPoint> read_points(ScipSession& s, const ScipModel& m, const ModelData& d, const ParamValues& p,
                                   const std::function<double(const double*)>& level);

// The library's status for SCIP's answer.
int read_status(ScipSession& s, const ScipLimits& limits, bool has_solution);

// SCIP's bound in the model's units (NAN: none).
double read_bound(ScipSession& s, const ScipModel& m);

// The results: `points` from read_points, `status` from read_status, `bound`
// from read_bound; `integer` for a model with integers (MIPGap, the pool).
std::unique_ptr<Solution> make_results(solve::Session& host, const ModelData& d, const ParamValues& p,
                                       std::vector<ScipPoint> points, int status, double bound, bool integer,
                                       int model_columns);

}  // namespace pelmora::scip
