// Models derived from a model's committed data: each function returns the
// data of a new, independent model and leaves its source unchanged. They
// fail (core/errors.h) when the model is outside what they handle.
#pragma once

#include "model/model.h"

namespace pelmora::derived {

// Integer, binary, semi-continuous and semi-integer variables made continuous
// over the hull of their domain (binaries within [0, 1], semi-continuous
// lower bounds relaxed to 0).
ModelData relaxed(const ModelData& d);

// Integer-valued variables fixed at their values in the solution, the rest of
// the model kept; the result is continuous. Needs the model's solution.
ModelData fixed(const Model& m);

// The model as HiGHS presolve reduces it (LP and MIP); any other model comes
// back as an unchanged copy.
ModelData presolved(const Model& m);

// The dual of a linear program: a variable per row (two for a range) and per
// finite variable bound, a constraint per variable.
ModelData dual(const ModelData& d);

// The model without its objectives.
ModelData feasibility(const ModelData& d);

// General constraints stated as the linear rows and variables they are solved
// through.
ModelData linearized(const ModelData& d);

// The base model with scenario k applied, no longer a multi-scenario model.
ModelData single_scenario(const ModelData& d, int k);

// ---- shared by the derivations
bool has_integer_columns(const Columns& v);
// Refuses SOS and general constraints where a derivation cannot yet resolve
// them (PMR_ERROR_NOT_SUPPORTED), `action` starting the message.
void refuse_special_constraints(const ModelData& d, const char* action);
// Removes every objective: linear, quadratic, multiple, piecewise-linear
// and those of scenarios.
void remove_objectives(ModelData& d);
// Drops what belongs to the old elements one by one (starts, hints, tags,
// basis, multiple objectives and scenarios) from data whose elements are new.
void drop_element_data(ModelData& d);
// The name of an element, or its generated name (prefix and index) when it has none.
std::string element_name(const std::string& name, const char* prefix, int index);

}  // namespace pelmora::derived
