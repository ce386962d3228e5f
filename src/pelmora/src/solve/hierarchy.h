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

// The levels of a solve, and what it leaves in HiGHS's model for a pool
// search: rows[l] is the row that keeps level l within its allowance, one for
// each level before the last that finished.
struct Hierarchy {
  std::vector<Level> levels;
  std::vector<int> rows;
};

// `hessian` is the quadratic objective (already weighted), given to HiGHS
// for the last level only. Returns the outcome of the last level solved.
LevelOutcome solve_hierarchy(Session& s, CompiledModel& c, Hierarchy& h, HessianLower hessian);

}  // namespace pelmora::solve
