// Changes to the HiGHS model between the runs of one solve (extra rows,
// relaxation, objective of a hierarchy level, starts) and the primal solution
// read back between runs.
#pragma once

#include <vector>

#include "callback/submissions.h"

namespace pelmora::solve {

class HighsInstance;
struct CompiledModel;

void add_rows(HighsInstance& highs, const std::vector<callback::UserRow>& rows);
// Switches between the model and its continuous relaxation.
void set_relaxed(HighsInstance& highs, const CompiledModel& c, bool relaxed);
void set_objective(HighsInstance& highs, const std::vector<double>& cost, double offset);
// A start for the next run; PMR_UNDEFINED entries are left to HiGHS.
void set_start(HighsInstance& highs, const std::vector<double>& x);
// The entries of a partial solution that are not PMR_UNDEFINED.
void defined_entries(const std::vector<double>& x, std::vector<int>& index, std::vector<double>& value);
// The first n values of HiGHS's primal solution, when it is feasible.
bool feasible_solution(const HighsInstance& highs, int n, std::vector<double>& x);

}  // namespace pelmora::solve
