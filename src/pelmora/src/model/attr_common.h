// Shared pieces of attribute reading and writing inside the model.
#pragma once

#include <string>
#include <vector>

#include "attrs/attr_table.h"
#include "core/errors.h"
#include "model/solution.h"
#include "model/store.h"

namespace pelmora {

// Default of an optional per-element attribute (read where nothing was written).
double extra_default_number(int attr);
int extra_default_integer(int attr);

Kind owner_kind(int owner);  // PMR_OWNER_VAR .. PMR_OWNER_GENCONSTR
const char* type_name(int type);

// Throws "Unable to retrieve attribute 'X'" (PMR_ERROR_DATA_NOT_AVAILABLE).
[[noreturn]] void not_available(int attr);

// The objective that ObjNumber k chooses; throws when the model has none of that number.
const ObjectiveSettings& chosen_objective(const ModelData& d, int k);

// The scenario that ScenarioNumber k chooses; throws when the model has none of that number.
const Scenario& chosen_scenario(const ModelData& d, int k);
// What the last solve found for that scenario; null when it was no
// multi-scenario solve (or there was none).
const ScenarioResult* chosen_scenario_result(const ModelData& d, const Solution* solution, int k);

// The generated name of an unnamed element: C3, R3, QC3, GC3.
std::string generated_name(Kind kind, int index);

template <class T>
const T* value_at(const std::vector<T>& values, int i) {
  return static_cast<size_t>(i) < values.size() ? &values[i] : nullptr;
}

}  // namespace pelmora
