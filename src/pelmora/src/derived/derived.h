// Models derived from a model's committed data: each function returns the
// data of a new, independent model and leaves its source unchanged. They
// fail (core/errors.h) when the model is outside what they handle.
#pragma once

#include "model/model.h"

namespace pelmora::derived {

// Integer, binary, semi-continuous and semi-integer variables made continuous
// over the hull of their domain (binaries within [0, 1], semi-continuous
// lower bounds relaxed to 0); SOS and general constraints by the relaxation
// of their reformulation.
ModelData relaxed(const Model& m);

// Integer-valued variables fixed at their values in the solution, the rest of
// the model kept; the result is continuous. SOS and general constraints are
// reformulated and the reformulation's binaries fixed at their values in the
// solution too. Needs the model's solution.
ModelData fixed(const Model& m);

// The model as HiGHS presolve reduces it (LP and MIP); any other model comes
// back as an unchanged copy.
ModelData presolved(const Model& m);

// The dual of a linear program: a variable per row (two for a range) and per
// finite variable bound, a constraint per variable.
ModelData dual(const ModelData& d);

// The model without its objectives.
ModelData feasibility(const ModelData& d);

// SOS constraints, general constraints and piecewise-linear objectives stated
// as the rows and variables they are solved through; norm 2 constraints
// (cones, which the solve approximates by cuts) stay as they are.
ModelData linearized(const Model& m);
// The same; `first_auxiliary` (when given) receives the index of the first
// column the reformulation adds.
ModelData reformulated(const Model& m, int* first_auxiliary);

// The base model with scenario k applied, no longer a multi-scenario model.
ModelData single_scenario(const ModelData& d, int k);
// `base` (a model without scenarios) with the changes of scenario `s` of it.
ModelData with_scenario(ModelData base, const Scenario& s);

// ---- shared by the derivations
bool has_integer_columns(const Columns& v);
// Removes every objective: linear, quadratic, multiple, piecewise-linear
// and those of scenarios.
void remove_objectives(ModelData& d);
// The name of an element, or its generated name (prefix and index) when it has none.
std::string element_name(const std::string& name, const char* prefix, int index);

}  // namespace pelmora::derived
