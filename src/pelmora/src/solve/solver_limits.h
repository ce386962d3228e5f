// What HiGHS refuses to take of a model, refused before it is handed over,
// with a message that names the element: matrix and Hessian entries beyond
// HiGHS's largest accepted value, lower bounds at or beyond its infinity and
// upper bounds at or below minus it. HiGHS's own text would name none.
#pragma once

#include <string>
#include <vector>

#include "solve/compiled_model.h"

namespace pelmora::solve {

// Fails with PMR_ERROR_NUMERIC when `c` holds a value that `highs` refuses.
void check_solver_limits(const CompiledModel& c, const HighsInstance& highs);

// The same for an objective's costs (HiGHS takes those from its infinite
// cost on as infinite); `which` names the objective ("the objective", "the
// objective of level 2").
void check_costs(const CompiledModel& c, const std::vector<double>& cost, const HighsInstance& highs,
                 const std::string& which);

}  // namespace pelmora::solve
