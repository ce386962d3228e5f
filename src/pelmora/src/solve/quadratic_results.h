// The results of a solve by the outer approximation (solve/outer_loop.h) on
// the user's model: the point it reports in place of HiGHS's last answer,
// and the slack and multipliers of the quadratic constraints.
#pragma once

#include <vector>

#include "model/solution.h"
#include "solve/level.h"

namespace pelmora::solve {

// The loop's point replaces HiGHS's answer: col_value gets it (all compiled
// columns), row_value the activities of the user's rows. False when the loop
// has no point to report.
bool load_approximation_point(const LevelOutcome& last, const ModelData& d, std::vector<double>& col_value,
                              std::vector<double>& row_value);

// QCSlack of every quadratic constraint at x (the user's values) and, when
// `row_dual` is given (the duals of HiGHS's last run, whose answer is
// `col_value`), QCPi.
void add_quadratic_results(Solution& sol, const Session& s, const std::vector<double>& x,
                           const std::vector<double>& col_value, const std::vector<double>* row_dual);

}  // namespace pelmora::solve
