// Centring of the quadratic objective taken into an epigraph. Expanded, a
// term such as (x - 1e5)^2 is x^2 - 2e5 x + 1e10: the epigraph column would
// hold x^2 and the linear costs cancel it to a far smaller objective, a
// difference of large numbers that HiGHS's search does not resolve (it
// prunes the optimum). Each square of the objective's factorisation is
// measured from the value that takes up the linear costs along it instead
// (the unconstrained minimiser, within the bounds of its linear form), so
// that the epigraph holds the objective itself, less what stays linear.
#pragma once

#include "convex/forms.h"
#include "solve/compiled_model.h"

namespace pelmora::convex {

// Shifts the squares of the objective's row of `parts` (if it takes the
// objective) and moves the costs and offset of `c` to match: the objective
// HiGHS minimises keeps its value at every point.
void centre_objective(ConvexParts& parts, solve::CompiledModel& c);

}  // namespace pelmora::convex
