// The results of a solve on the user's model: status, counts, the solution
// and its duals, basis, bound and gap, the pool of solutions, the objective
// values and the quality figures. Extra rows (cuts, lazy constraints, objective
// levels) never show.
#pragma once

#include <memory>

#include "model/solution.h"
#include "solve/level.h"

namespace pelmora::solve {

std::unique_ptr<Solution> collect_results(Session& s, const CompiledModel& c, const LevelOutcome& last,
                                          bool multi_objective);

}  // namespace pelmora::solve
