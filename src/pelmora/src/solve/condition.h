// Condition numbers of the basis matrix B of a HiGHS instance at an optimal
// basis: the columns of [A I] of its basic variables, A unscaled.
#pragma once

namespace pelmora::solve {

class HighsInstance;
struct CompiledModel;

// The largest basis (in rows) whose exact condition number is computed: the
// work grows with the cube of the rows.
constexpr int kExactConditionRows = 1000;

// An estimate, from below, of the 2-norm condition number ||B|| ||B^-1||:
// power iterations with B'B and with the inverse of BB' (through HiGHS's
// solves with B and B'). False when HiGHS holds no basis or B has no rows.
bool estimated_condition(HighsInstance& highs, const CompiledModel& c, double& kappa);

// The 2-norm condition number, the largest over the smallest singular value
// of B. False also for a basis of more than kExactConditionRows rows.
bool exact_condition(HighsInstance& highs, const CompiledModel& c, double& kappa);

}  // namespace pelmora::solve
