// Semi-continuous and semi-integer columns, x in {0} u [lo, up], in the form
// HiGHS takes. HiGHS takes them itself where 0 < lo <= up <= 1e5; with a
// larger or infinite upper bound, or a negative lower bound, it gives up.
// The others reach it as
//  - an ordinary column in [lo, up] where 0 lies in the range (lo <= 0 <= up),
//    and one fixed at 0 where the range is empty;
//  - otherwise an ordinary column in [min(lo, 0), max(up, 0)] with a binary
//    switch z and two rows, x - up z <= 0 and x - lo z >= 0: z = 0 holds x at
//    0, z = 1 in its range. A side of the range without a finite bound takes
//    the bound the rows imply (reformulate/implied_bounds.h); where they imply
//    none, a bound of the library's that the solve raises while an optimum
//    reaches it or while the model answers infeasible without a proof that
//    holds without it (solve/semi_bounds.h), and whose row the proofs of
//    unboundedness and infeasibility leave out (the model without it is a
//    relaxation of the user's). That bound starts beyond the column's reach
//    (solve/semi_reach.h), which holds every optimum the model has, and is
//    no larger than that: a big-M far beyond the model's values (1e12 beside
//    a row side of 1e9) led HiGHS's presolve to a worse point that it called
//    optimal.
// The switches and their rows follow the reformulation's columns and rows;
// they never show to the user.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora::solve {

struct CompiledModel;
struct HighsUnits;
struct LinearForm;

struct SemiSwitch {
  int column;    // the user's column x
  int binary;    // its switch z
  int far_row;   // the row of the range's end away from 0: x - up z <= 0 (up > 0), x - lo z >= 0 (lo < 0)
  double near;   // the range's end nearer 0 (lo > 0, or up < 0)
  bool open;     // the far end is the library's own bound: no finite one was found
  bool reached;  // an own bound beyond the column's reach (solve/semi_reach.h): no optimum lies beyond it
};

// Largest bound of a switch's range that a solve raises its own bounds to;
// HiGHS refuses coefficients from 1e15 on.
inline constexpr double kLargestSwitchBound = 1e14;
// The largest magnitude of an integer column's bounds that HiGHS's search
// takes: it reads them as 32-bit integers (and their difference too), and
// beyond that its reduced-cost fixing at the root may loop without end.
// Integer and semi-integer variables with a finite bound beyond it are
// refused (solve/compile.cpp); the library's own bounds of semi-integer
// columns stay within it.
inline constexpr double kLargestIntegerBound = 1e9;

// The largest bound of the library's own that the switch's column may get.
double largest_own_bound(const CompiledModel& c, const SemiSwitch& w);

// Rewrites the model's semi-continuous and semi-integer columns that HiGHS
// cannot take in `c` (a MIP compiled from `d`, its reformulation appended).
void state_semi_columns(CompiledModel& c, const ModelData& d);

// Sets the switches of a start (a value per compiled column, PMR_UNDEFINED
// where none is given) from the values given for their columns.
void complete_switches(const CompiledModel& c, std::vector<double>& start);

// The switches whose column's value in x (a value per user column at least)
// lies outside its domain by more than `feasibility_tol` (in the column's
// unit where HiGHS holds it in a larger one): x leans on a switch within
// HiGHS's integrality tolerance.
std::vector<int> leaning_switches(const CompiledModel& c, const ModelData& d, const double* x,
                                  double feasibility_tol, const HighsUnits& units);

// Leaves out the rows of the library's own bounds in `f`, a form of the
// model HiGHS holds.
void drop_own_bounds(const CompiledModel& c, LinearForm& f);
// Whether drop_own_bounds would change `f`.
bool holds_own_bounds(const CompiledModel& c, const LinearForm& f);

}  // namespace pelmora::solve
