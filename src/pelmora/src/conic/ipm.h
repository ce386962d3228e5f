// The library's own primal-dual interior-point method for conic programs
// (conic/problem.h): a homogeneous embedding (tau, kappa), so that the
// infeasible and the unbounded end with certificates; Nesterov-Todd scaling;
// Mehrotra's predictor-corrector steps; the data equilibrated first and its
// scaling undone in every stopping test.
#pragma once

#include "conic/problem.h"

namespace pelmora::conic {

// Checks the problem's sizes and indices and its data for being finite:
// an empty string where they are sound, else what is wrong.
std::string problem_fault(const ConicProblem& p);

}  // namespace pelmora::conic
