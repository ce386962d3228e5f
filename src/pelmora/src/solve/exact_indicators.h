// Indicator constraints and semi-continuous columns held exactly. An
// indicator's rows reach HiGHS relaxed by a big-M times its binary's distance
// from the indicator value, a semi-continuous column's range by its bounds
// times its switch (solve/semi_columns.h), and HiGHS takes a binary within
// its integrality tolerance as integral: a binary of 1e-6 under a big-M of
// 1e6 would let the row fail by a whole unit, or the column stand in the gap
// between 0 and its range.
//
// Two measures keep that out. The run's integrality tolerance is tightened
// so that the largest indicator big-M times it stays within half the
// feasibility tolerance, as far as HiGHS allows (1e-10); for switches only
// so that the range's far end times it stays within half its near end
// (solve/level.cpp): the tolerance covers HiGHS's rows too, and for ranges
// of millions it would fall below what HiGHS's own postsolve keeps. Where that is not
// enough, an answer that leans on such a binary (the binary rounds to the
// indicator value while the row fails beyond the feasibility tolerance, or a
// column lies outside its domain by more than it) is split on that binary,
// fixed at either value, and each part solved again, until the best answer
// holds every indicator and semi-continuous domain with its binary exactly
// at a value.
#pragma once

#include <functional>
#include <vector>

#include "model/store.h"
#include "params/param_table.h"
#include "solve/level.h"

namespace pelmora::solve {

// The least mip_feasibility_tolerance HiGHS takes.
inline constexpr double kFinestIntegralityTolerance = 1e-10;

// HiGHS's integrality tolerance for a run: `tolerance`, tightened for the
// model's largest indicator big-M.
double indicator_tolerance(double tolerance, double feasibility_tol, double big_m);

// Binaries of the indicator constraints that x (one entry per variable)
// rounds to the indicator value while the indicator's row fails by more
// than `feasibility_tol`, in the order of the constraints.
std::vector<int> leaning_binaries(const ModelData& d, const double* x, double feasibility_tol);

// After the MIP runs of one optimisation (solve_level): when HiGHS's answer
// leans on a binary (an indicator's or a switch), the search above runs and
// HiGHS is left holding the best answer found, its integer columns and
// switches fixed until release_held_columns;
// `out` then tells its status, stop and improving solutions. Without such an
// answer, only the improving solutions that lean on a binary are dropped.
void hold_indicators(Session& s, const CompiledModel& c, const ParamValues& p, const std::vector<int>& objectives,
                     const std::function<RunLimits()>& options, const std::function<double()>& time_left,
                     LevelOutcome& out);

// Frees the integer columns and switches hold_indicators left fixed (before
// the next optimisation of a hierarchy).
void release_held_columns(Session& s, const CompiledModel& c);

}  // namespace pelmora::solve
