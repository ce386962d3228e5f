// HiGHS's model status as the library's optimisation status. HiGHS reports
// node, leaf and solution limits alike, and an interrupt for every reason; the
// run's own record tells them apart.
#pragma once

#include "solve/level.h"

namespace pelmora::solve {

int optimisation_status(const LevelOutcome& o, bool has_solution);

// Whether a status comes with a usable primal solution when HiGHS has one.
bool status_keeps_solution(int status);

}  // namespace pelmora::solve
