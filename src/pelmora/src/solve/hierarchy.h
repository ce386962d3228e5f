// Multiple objectives: one solve per level, from the highest priority down.
// After each level its objective may not get worse than the value reached
// (within the level's tolerances); a row says so for the levels after it.
// Cutoff, BestObjStop and BestBdStop act on the first level's objective, and
// NodeLimit, IterationLimit and TimeLimit on the levels together.
#pragma once

#include <vector>

#include "solve/compiled_model.h"
#include "solve/level.h"
#include "solve/objectives.h"

namespace pelmora::solve {

// `hessian` is the quadratic objective (already weighted), given to HiGHS
// for the last level only. Returns the outcome of the last level solved.
LevelOutcome solve_hierarchy(Session& s, CompiledModel& c, const std::vector<Level>& levels, HessianLower hessian);

}  // namespace pelmora::solve
