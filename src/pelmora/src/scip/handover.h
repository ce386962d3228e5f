// The model stated in SCIP, in the units of scip/scaling.h:
//  - a variable per column of the model and of its reformulation (the
//    general constraints SCIP has no form of, as rows and binaries:
//    reformulate/reformulation.h), in that order;
//  - a semi-continuous or semi-integer column x in {0} u [lb, ub] as an
//    ordinary one with a binary switch z, where its range lies to one side
//    of 0: x - lb z >= 0 and x - ub z <= 0 for a range above 0 (below 0 the
//    other way round), and where the far end is infinite an indicator
//    (z = 0 -> x <= 0, resp. x >= 0) in place of its row, so that no bound
//    of the library's own is needed;
//  - linear rows, quadratic constraints (SCIP finds cones among them itself),
//    norm 2 constraints as y >= 0 with y^2 = sum x_i^2, SOS1/SOS2 and
//    indicator constraints as SCIP's own;
//  - a quadratic objective as an epigraph variable e with x'Qx - e <= 0
//    (>= 0 when maximising), e in the objective, its squares of single
//    columns centred (scip/centring.h).
#pragma once

#include <vector>

#include "model/store.h"
#include "reformulate/reformulation.h"
#include "scip/centring.h"
#include "scip/scaling.h"
#include "scip/session.h"

namespace pelmora::scip {

// The variable map of a solve.
struct ScipModel {
  int model_columns = 0;          // the model's columns come first
  std::vector<Var*> vars;         // per column of the model and of the reformulation
  std::vector<Var*> switches;     // per column of the model: its switch, or null
  Var* epigraph = nullptr;        // of the quadratic objective, when there is one
  // The objective's squares of single columns centred (scip/centring.h),
  // each (x - s)^2 in a column w = x - s (per model column; null: none).
  Centring centring;
  std::vector<Var*> shifted;
  Units units;
  double offset_handed = 0.0;     // the objective constant SCIP holds (SCIP's units)

  // The model's value of column j from SCIP's value v.
  double value(int j, double v) const { return units.column[j] * v; }
};

// States `d` with its reformulation `r` in SCIP (no objective yet). The
// variables stay captured by `out` until release().
void hand_over(ScipSession& s, const ModelData& d, const reformulate::Reformulation& r, ScipModel& out);

// Sets the objective: `cost` per model column, `offset`, and the quadratic
// objective of `d` (times `q_weight`; 0 leaves it out), in the model's units.
void set_objective(ScipSession& s, const ModelData& d, const reformulate::Reformulation& r,
                   const std::vector<double>& cost, double offset, double q_weight, ScipModel& m);

// Adds the row lhs <= sum value x <= rhs over model columns (the model's units);
// `transformed` adds it to SCIP's transformed problem (during the solve).
void add_row(ScipSession& s, const ScipModel& m, const std::vector<int>& cols, const std::vector<double>& values,
             double lhs, double rhs, const char* name, bool transformed = false);

// The terms sum value x over model columns in SCIP's variables and units
// (transformed: those of SCIP's transformed problem).
void scip_terms(ScipSession& s, const ScipModel& m, const std::vector<int>& cols, const std::vector<double>& values,
                bool transformed, std::vector<Var*>& vars, std::vector<double>& scip_values);

// The value SCIP's epigraph takes at x (the model's columns): the quadratic
// objective times `q_weight`, its squares centred, in SCIP's units.
double epigraph_value(const ModelData& d, const ScipModel& m, const std::vector<double>& x, double q_weight);

// Releases the variables `m` holds (before SCIP is freed).
void release(ScipSession& s, ScipModel& m);

}  // namespace pelmora::scip
