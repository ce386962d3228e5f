// The library's own bounds of semi-continuous and semi-integer columns whose
// range has no finite end away from 0 (solve/semi_columns.h). One beyond the
// column's reach (solve/semi_reach.h) holds every optimum and a point of
// every feasible model already, and stays. An optimum at another such bound
// may lie beyond it: unless a direction from that optimum
// proves the model unbounded (solve/settle.h, on the model without those
// bounds), the bounds it reaches are raised a thousandfold, up to
// kLargestSwitchBound (kLargestIntegerBound for semi-integer columns), and
// the model is solved again. Its points may also all lie beyond them: an
// infeasible answer that the model without those bounds does not prove is
// checked against the parts of the model beyond them (below), and where
// they leave it open, has them all raised. And an optimum that reaches none of them may miss a
// better point beyond them (apart from the points within): the parts of
// the model beyond them (every set of up to kEverySet of them, else each
// of up to kMostBeyondChecks alone) are searched for one, and where one is
// found those bounds are raised past it and the model is solved again from
// it.
#pragma once

#include <functional>
#include <vector>

#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

// The largest end of a switched range away from 0 that HiGHS holds now.
double largest_switch_end(const HighsInstance& highs, const CompiledModel& c);

// The integrality tolerance under which no switch within it of 0 lets its
// column reach half its range's near end: half the least ratio of a range's
// near end to its far end as HiGHS holds it now (INFINITY without switches).
double switch_gap_tolerance(const HighsInstance& highs, const CompiledModel& c);

// After a run of HiGHS ending with `status`: true when bounds were raised
// and the model is to be solved again.
bool raise_reached_bounds(Session& s, const CompiledModel& c, int status, const std::function<RunLimits()>& options,
                          const std::vector<int>& objectives);

}  // namespace pelmora::solve
