// SCIP's best point of a model with integers and quadratic constraints
// holds them to SCIP's tolerance in its units: for a ball of radius 1e6,
// 1e-6 of 1e12 in the model's. Where that point does not keep them as the
// library holds them (scip/results.h), the continuous rest of the model,
// its integer values held, is solved by the interior-point solve
// (scip/interior_point.h): its optimum for that assignment keeps them, and
// replaces SCIP's point.
#pragma once

#include <functional>

#include "model/store.h"
#include "scip/results.h"
#include "solve/session.h"

namespace pelmora::scip {

// Replaces `best` (not held) by the optimum of the continuous rest at its
// integer values, where the model is one the interior-point solve takes
// (convex, with quadratic constraints, no semi-continuous columns, SOS or
// general constraints other than norm 2 ones) and it proves that optimum
// within `seconds_left`. `level` and `size` value the point as read_points
// does. Returns whether it did.
bool settle_continuous_rest(solve::Session& host, const ModelData& d, ScipPoint& best,
                            const std::function<double(const double*)>& level,
                            const std::function<double(const double*)>& size, double seconds_left);

}  // namespace pelmora::scip
