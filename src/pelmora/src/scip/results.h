// SCIP's answer read back on the model, in the model's units: the status,
// the solutions SCIP stored (best first: X, the pool), the objective values
// valued on the model at each point, the bound and the gap, the counts.
//
// A point counts as a solution where it keeps the model as SCIP holds it:
// bounds and rows within FeasibilityTol relative to their size where that
// exceeds 1 (absolute below), integrality within IntFeasTol; its values are
// then moved into their domains (onto bounds, integers), and it must keep
// the bounds and linear rows within FeasibilityTol as the library holds
// them (scip/polish.h polishes or mends it where it does not); others are
// dropped. It is held to the rows and quadratic constraints as written too
// (each within FeasibilityTol and the rounding of its own terms, a
// quadratic one within 1e-12 of its size where that is more: solve/
// evaluate.h's row_excess and qconstr_excess; a norm 2 constraint's result
// within FeasibilityTol of its norm), brought onto them where it is beyond
// (scip/own_columns.h, a norm's result set to the norm, then polish.h's
// mend) and dropped where it stays beyond. OPTIMAL stands only where the
// best solution is within MIPGap (or MIPGapAbs) of SCIP's bound; otherwise
// the answer is SUBOPTIMAL.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "model/solution.h"
#include "scip/handover.h"
#include "scip/parameters.h"

namespace pelmora::scip {

// x's values of the model's columns moved into their domains: onto the
// nearer bound, 0 or the range of a semi-continuous or semi-integer column,
// the nearest integer for an integer one.
void into_domains(const ModelData& d, std::vector<double>& x);

// Whether x (the model's columns, in their domains) keeps the bounds and
// linear rows within FeasibilityTol, and the rows, quadratic constraints and
// norms as written, as a point read back does: where it does not, it is
// mended (scip/polish.h, and the moves that change no row) if it can be.
bool settle_point(const ModelData& d, const ParamValues& p, const Units& u, std::vector<double>& x);

// Whether x (the model's columns first) is a solution of the model as the
// library holds one: bounds, types, linear rows and SOS within the
// tolerances, and the rows, quadratic constraints and norms as written
// (false for a model with other general constraints, which it cannot
// judge).
bool solution_of_model(const ModelData& d, const ParamValues& p, const std::vector<double>& x);

// One solution read back: the model's columns, then the reformulation's.
struct ScipPoint {
  std::vector<double> x;
  double objective = 0.0;  // the model's objective 0 at x
  double level = 0.0;      // the objective optimised (a level's blend), at x
  double size = 0.0;       // the sum of the sizes of the optimised objective's terms at x
  bool held = true;        // x keeps the rows and quadratic constraints as written (read_points)
};

// The solutions SCIP stored that keep the model, best first; `level` values
// the objective optimised and `size` the sum of the sizes of its terms.
// Points of one assignment are all kept (the pool takes one of each:
// scip/pool_search.h, one_per_assignment).
// `seconds_left` bounds the polish of the points (scip/polish.h).
std::vector<ScipPoint> read_points(ScipSession& s, const ScipModel& m, const ModelData& d, const ParamValues& p,
                                   const std::function<double(const double*)>& level,
                                   const std::function<double(const double*)>& size, double seconds_left);

// The library's status for SCIP's answer.
int read_status(ScipSession& s, const ScipLimits& limits, bool has_solution);

// SCIP's bound in the model's units (NAN: none).
double read_bound(ScipSession& s, const ScipModel& m);

// ObjBound, ObjBoundC, PoolObjBound and (`integer`) MIPGap of `sol` for
// `bound` (NAN: none) beside the value of its solution (`level`; null: none).
void record_bound(Solution& sol, const ModelData& d, double bound, const double* level, bool integer);

// The results: `points` from read_points, `status` from read_status, `bound`
// from read_bound; `integer` for a model with integers (MIPGap, the pool).
// An optimum of SCIP's that is not one on the model's objective (the best
// point's value in the model is not within MIPGap (MIPGapAbs) of the bound:
// SCIP holds an epigraph of the objective only to its feasibility tolerance
// times the size of the objective's terms) ends SUBOPTIMAL, and
// `unsettled` is set.
std::unique_ptr<Solution> make_results(solve::Session& host, const ModelData& d, const ParamValues& p,
                                       std::vector<ScipPoint> points, int status, double bound, bool integer,
                                       int model_columns, bool* unsettled = nullptr);

}  // namespace pelmora::scip
