// Starts handed to SCIP before it solves: the model's MIP starts, the last
// solve's solution where it is still feasible, and the cutting-plane loop's
// best point. As for HiGHS (README, "What it does not do"), a value within
// FeasibilityTol outside its variable's bounds is moved onto the bound and one
// further out is left out; a start that then gives every variable of the
// model (and the model has no reformulation columns) is a complete solution,
// the switches of semi-continuous columns and the objective's epigraph set
// from it; any other is a partial solution that SCIP completes (or drops) at
// the end of its presolve. SCIP checks each start; one that breaks the model
// is not used.
#pragma once

#include <vector>

#include "model/store.h"
#include "params/param_table.h"
#include "scip/handover.h"

namespace pelmora::scip {

// Sets x's values of the model's columns (PMR_UNDEFINED: left out) in
// `sol`, with the switches of semi-continuous columns and, where x is
// `complete`, the objective's epigraph (its quadratic part times `q_weight`).
Retcode set_model_values(ScipSession& s, const ScipModel& m, const ModelData& d, Sol* sol,
                         const std::vector<double>& x, bool complete, double q_weight);

// `starts`: values per model column, PMR_UNDEFINED where none is given.
void give_starts(ScipSession& s, const ScipModel& m, const ModelData& d, const ParamValues& p,
                 const std::vector<std::vector<double>>& starts, double q_weight);

}  // namespace pelmora::scip
