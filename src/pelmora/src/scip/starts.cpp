/*
 * Turns start vectors over the model's columns into solutions stored in SCIP before its search.
 * Each vector is first fitted to the column bounds, then classed as complete or partial, filled in
 * SCIP's scaled units and handed over. A vector with no usable value is skipped.
 */
#include "scip/starts.h"

#include <algorithm>
#include <cmath>

#include "pelmora_c.h"
#include "solve/evaluate.h"

namespace pelmora::scip {
namespace {

// The start's values kept: moved onto a bound within `tolerance` of it, left
// out (PMR_UNDEFINED) beyond.
std::vector<double> within_bounds(const ModelData& d, std::vector<double> x, double tolerance) {
  const Columns& v = d.vars;
  // A short start is padded with PMR_UNDEFINED and a long one cut, so that x[j] exists for each
  // column.
  x.resize(v.size(), PMR_UNDEFINED);
  for (int j = 0; j < v.size(); ++j) {
    double& value = x[j];
    // The negated comparison also catches NaN; isfinite adds minus infinity.
    if (!(value < PMR_UNDEFINED) || !std::isfinite(value)) {
      value = PMR_UNDEFINED;
      continue;
    }
    char type = v.type[j];
    auto [lo, up] = solve::column_bounds(v, j);
    // A semi-continuous variable may also be 0.
    if ((type == 'S' || type == 'N') && std::fabs(value) <= tolerance) {
      // This comes before the bounds test, which would leave out 0 where lo is 5. With a tolerance
      // of 1e-6, 1e-7 becomes exactly 0, 3 is left out and 4.9999995 becomes 5.
      value = 0.0;
      continue;
    }
    if (value < lo - tolerance || value > up + tolerance) {
      value = PMR_UNDEFINED;
      continue;
    }
    value = std::clamp(value, lo, up);
  }
  return x;
}

}  // namespace

Retcode set_model_values(ScipSession& s, const ScipModel& m, const ModelData& d, Sol* sol,
                         const std::vector<double>& x, bool complete, double q_weight) {
  Scip* scip = s.get();
  Retcode code = kOkay;
  for (int j = 0; j < m.model_columns && code == kOkay; ++j) {
    if (!(x[j] < PMR_UNDEFINED)) continue;
    code = s.api.SCIPsetSolVal(scip, sol, m.vars[j], x[j] / m.units.column[j]);
    // The test against 0.0 is exact, so near-zero values must have been snapped to 0 beforehand,
    // as within_bounds does.
    if (code == kOkay && m.switches[j]) code = s.api.SCIPsetSolVal(scip, sol, m.switches[j], x[j] != 0.0 ? 1.0 : 0.0);
  }
  // A value of 250 with centre 200 and unit 100 is set as 0.5. An undefined x[j] would give
  // nonsense here, hence `complete`.
  for (int j = 0; complete && j < static_cast<int>(m.shifted.size()) && code == kOkay; ++j)
    if (m.shifted[j]) code = s.api.SCIPsetSolVal(scip, sol, m.shifted[j], (x[j] - m.centring.centre[j]) / m.units.column[j]);
  if (code == kOkay && complete && m.epigraph)
    code = s.api.SCIPsetSolVal(scip, sol, m.epigraph, epigraph_value(d, m, x, q_weight));
  return code;
}

void give_starts(ScipSession& s, const ScipModel& m, const ModelData& d, const ParamValues& p,
                 const std::vector<std::vector<double>>& starts, double q_weight) {
  Scip* scip = s.get();
  double tolerance = p.get_dbl(P_FeasibilityTol);
  for (const std::vector<double>& given : starts) {
    std::vector<double> x = within_bounds(d, given, tolerance);
    bool any = std::any_of(x.begin(), x.end(), [](double v) { return v < PMR_UNDEFINED; });
    if (!any) continue;
    bool complete = m.vars.size() == static_cast<size_t>(m.model_columns) &&
                    std::all_of(x.begin(), x.end(), [](double v) { return v < PMR_UNDEFINED; });
    Sol* sol = nullptr;
    s.check(complete ? s.api.SCIPcreateOrigSol(scip, &sol, nullptr) : s.api.SCIPcreatePartialSol(scip, &sol, nullptr),
            complete ? "SCIPcreateOrigSol" : "SCIPcreatePartialSol");
    Retcode code = set_model_values(s, m, d, sol, x, complete, q_weight);
    Bool stored = kFalse;
    Retcode added = s.api.SCIPaddSolFree(scip, &sol, &stored);
    // The code of the value setting is checked only now, because SCIPaddSolFree must release `sol`
    // even where setting failed. `stored` is not an error: SCIP may refuse a start.
    s.check(code, "SCIPsetSolVal");
    s.check(added, "SCIPaddSolFree");
  }
}

}  // namespace pelmora::scip
