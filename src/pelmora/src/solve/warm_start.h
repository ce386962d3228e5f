// The solve's side of a model's warm start (model/warm_start.h): what is
// handed to HiGHS before a solve, and what a finished solve leaves for the
// next one. The kept basis (else PStart and DStart) starts an LP when
// LPWarmStart allows; the kept MIP solution becomes a start where it is still
// feasible.
#pragma once

#include <vector>

#include "model/solution.h"

namespace pelmora::solve {

class Session;
struct CompiledModel;

// HiGHS's basis status as a VBasis or CBasis code, and back for a column or
// row with these (HiGHS) bounds: a nonbasic status goes to a bound that exists.
int basis_code(int highs_status);
int highs_basis_status(int code, double lower, double upper);

// Gives the kept basis to HiGHS for an LP solve, or where there is none the
// PStart and DStart values the user gave.
void give_basis(Session& s, const CompiledModel& c);

// The kept MIP solution for the current model, new variables at the value of
// their bounds nearest zero; false when there is none or it is not feasible.
bool kept_solution(Session& s, const CompiledModel& c, std::vector<double>& x);

// Keeps the final basis of a single-objective LP and the solution of a MIP.
void keep_warm_start(Session& s, const CompiledModel& c, const Solution& results, bool multi_objective);

}  // namespace pelmora::solve
