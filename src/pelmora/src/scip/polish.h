// SCIP holds rows and bounds to its feasibility tolerance relative to their
// size (1e-6 of a row of 1e5 is 0.1), and its LP solutions carry the
// rounding of its scaled units; the library's answers keep every row within
// FeasibilityTol. A point of SCIP's that misses that is polished: its
// integer values (and which semi-continuous columns are off) are held, and
// HiGHS solves the continuous rest, a convex QP or LP, in the model's own
// units. The polished point, the best for those integer values, replaces
// SCIP's where it keeps the model within FeasibilityTol and its objective is
// no worse than SCIP's by more than FeasibilityTol times the size of the
// objective's terms (what SCIP's point may gain by leaning on its
// tolerances).
//
// Only for models HiGHS takes that way: one objective, convex, without
// quadratic constraints, norm constraints, SOS or general constraints.
//
// A point that misses FeasibilityTol and is not polished is mended: its
// integer values held, HiGHS finds the nearest point (in SCIP's units, by
// the sum of the moves) that
// keeps the rows and bounds, each quadratic constraint held along its
// tangent at the point no further beyond its side than there (models with
// several objectives or quadratic constraints, not those with norm
// constraints, SOS, general constraints or quadratic equalities). A point
// of a model with quadratic constraints is mended too where it leans on
// them beyond what they hold to (solve::qconstr_excess): SCIP holds them to
// its tolerance in its units (1e-6 of a ball's radius squared), which gains
// the objective about half that share.
#pragma once

#include <vector>

#include "model/store.h"
#include "params/param_table.h"
#include "scip/scaling.h"
#include "solve/compiled_model.h"

namespace pelmora::scip {

class Polisher {
 public:
  // HiGHS solves in the model's units, else in SCIP's (its QP solver fails
  // in either on some models: on a Q of 1e-9 per dollar squared in the
  // first), within `seconds` and a cap on its iterations each time.
  Polisher(const ModelData& d, const ParamValues& p, const Units& units, double seconds);

  // Whether x (the model's columns) keeps the model within FeasibilityTol
  // and IntFeasTol as the library holds it.
  bool keeps(const std::vector<double>& x) const;
  // Replaces x by its polished point and returns true, where that keeps the
  // model and is no worse than the tolerances allow; false (x as it was)
  // otherwise.
  bool polish(std::vector<double>& x) const;
  // Replaces x by the nearest point that keeps the rows and bounds and
  // returns true; false (x as it was) where there is none or it cannot tell.
  // `onto_sides`: the quadratic constraints beyond their sides are brought
  // onto them along their tangents.
  bool mend(std::vector<double>& x, bool onto_sides = false) const;

 private:
  // The continuous relaxation (its quadratic objective times `q_weight`)
  // with x's integer values held.
  solve::CompiledModel held(const std::vector<double>& x, double q_weight) const;
  // Solves `c` (in SCIP's units where `scaled`); `point` gets its solution
  // in the model's units, where it keeps the model.
  bool run(const solve::CompiledModel& c, bool scaled, std::vector<double>& point) const;
  // One polish, in the model's units or in SCIP's (`scaled`).
  bool solve_fixed(std::vector<double>& x, bool scaled) const;

  const ModelData& d_;
  const ParamValues& p_;
  const Units& units_;
  double seconds_;
  bool able_ = false;    // polish
  bool mendable_ = false;  // mend
};

}  // namespace pelmora::scip
