// SOS constraints, general constraints and piecewise-linear objectives
// restated as MIP rows and binaries over extra (auxiliary) columns.
//
// One call, reformulate(data, params), reads the committed model and returns
// what has to be added to it; the model itself is never changed. Whoever
// builds a model for HiGHS (the solve's compile step), or a new model
// (a linearized or relaxed copy), applies the result the same way:
//
//   * columns: appended after the model's n columns, in order: auxiliary
//     column k is column n + k. Their bounds are finite except where noted
//     (the epigraph column of a convex piecewise-linear objective is free);
//     type 'B' (binary) or 'C'; `obj` is their objective coefficient. Names
//     are unique, begin with the generated name of their owner (SOS2_seg0,
//     GC3_sel1, PWLOBJ5_t) and take no part in the model's own names.
//   * rows: appended after the model's rows, each "terms sense rhs" with
//     sense '<', '>' or '='; their terms use the model's columns and the
//     auxiliary ones.
//   * binary_columns: model columns the reformulation relies on being binary
//     (operands and results of AND/OR, indicator variables); make them
//     integral with bounds intersected with [0, 1].
//   * replaced_objective: model columns whose linear objective coefficient a
//     piecewise-linear objective replaces (the piecewise part is carried by
//     auxiliary columns and `objective_offset`); set their coefficient to 0.
//
// After that, every SOS and general constraint and every piecewise-linear
// objective of the model is stated by the added rows, and the model's own
// SOS and general constraints are dropped, except those in `kept_general`:
// norm 2 constraints, second-order cones that the solve approximates by
// cuts (solve/outer_loop.h) and a derived model keeps as they are. A relaxation keeps the rows and
// drops the integrality of the auxiliary binaries as well as the model's.
// The reformulation is deterministic: the same data and parameters give
// the same columns and rows, so values of the auxiliary columns at a
// solution (Solution::auxiliary_x) line up with a later call.
//
// Failures (Failure with PMR_ERROR_NOT_SUPPORTED): a big-M or a function's
// range needs a bound that is infinite (the message names the constraint and
// the variable), a piecewise-linear objective in a model with several
// objectives.
#pragma once

#include <string>
#include <vector>

#include "model/lists.h"
#include "model/store.h"
#include "params/param_table.h"

namespace pelmora::reformulate {

struct AuxiliaryColumns {
  std::vector<double> lb, ub, obj;
  std::vector<char> type;  // 'B' or 'C'
  std::vector<std::string> name;
  int size() const { return static_cast<int>(lb.size()); }
};

struct AuxiliaryRows {
  Offsets terms;
  std::vector<int> col;
  std::vector<double> val;
  std::vector<char> sense;  // '<', '>' or '='
  std::vector<double> rhs;
  std::vector<std::string> name;
  int size() const { return static_cast<int>(sense.size()); }
};

struct Reformulation {
  int model_columns = 0;  // n: the first auxiliary column is column n
  AuxiliaryColumns columns;
  AuxiliaryRows rows;
  std::vector<int> binary_columns;
  std::vector<int> replaced_objective;
  std::vector<int> kept_general;  // general constraints left as they are
  double objective_offset = 0.0;
  double indicator_big_m = 0.0;   // the largest big-M of an indicator's rows

  bool empty() const {
    return columns.size() == 0 && rows.size() == 0 && binary_columns.empty() && replaced_objective.empty() &&
           objective_offset == 0.0;
  }
  bool adds_integers() const;
};

// Whether the model has anything to reformulate.
bool needs_reformulation(const ModelData& d);

// The reformulation of every SOS, general constraint and piecewise-linear
// objective of `d`, with the function approximations and big-M choices
// that `params` (FuncPieces, FuncPieceError, FuncPieceLength,
// FuncPieceRatio, FuncMaxVal, PreSOS1BigM, PreSOS2BigM, FeasibilityTol) and
// each function constraint's own settings give. A solver that states SOS
// and indicator constraints itself (SCIP) asks `keep_sos_and_indicators`:
// the SOS are left out and the indicators join `kept_general`.
Reformulation reformulate(const ModelData& d, const ParamValues& params, bool keep_sos_and_indicators = false);

}  // namespace pelmora::reformulate
