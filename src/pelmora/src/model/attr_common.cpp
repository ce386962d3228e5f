/*
 * Supplies the fallbacks and lookups that attribute reading and writing share: defaults for
 * optional values, kinds and type names for messages, generated element names, and checked access
 * to scenarios. The defaults also fill the gaps when an optional array is first written, so
 * reading an unwritten element gives the same value before and after a neighbour is written.
 */
#include "model/attr_common.h"

namespace pelmora {

double extra_default_number(int attr) {
  switch (attr) {
    case A_FuncPieceError:
    case A_FuncPieceLength: return -1.0;
    case A_FuncPieceRatio: return -2.0;
    default: return PMR_UNDEFINED;  // starts, hints, warm-start values, scenario values
  }
}

int extra_default_integer(int attr) {
  switch (attr) {
    case A_IISLBForce:
    case A_IISUBForce:
    case A_IISConstrForce:
    case A_IISSOSForce:
    case A_IISQConstrForce:
    case A_IISGenConstrForce: return -1;
    case A_FuncPieces: return -3;
    default: return 0;
  }
}

// An owner without a case maps to Var, the model itself included, so callers must deal with model
// attributes first.
Kind owner_kind(int owner) {
  switch (owner) {
    case PMR_OWNER_CONSTR: return Kind::Constr;
    case PMR_OWNER_SOS: return Kind::Sos;
    case PMR_OWNER_QCONSTR: return Kind::QConstr;
    case PMR_OWNER_GENCONSTR: return Kind::GenConstr;
    default: return Kind::Var;
  }
}

const char* type_name(int type) {
  switch (type) {
    case PMR_TYPE_CHAR: return "char";
    case PMR_TYPE_INT: return "int";
    case PMR_TYPE_DOUBLE: return "double";
    default: return "string";
  }
}

void not_available(int attr) {
  fail(PMR_ERROR_DATA_NOT_AVAILABLE, "Unable to retrieve attribute '", attr_spec(attr).name, "'");
}

const Scenario& chosen_scenario(const ModelData& d, int k) {
  if (k < 0 || static_cast<size_t>(k) >= d.scenarios.size())
    fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Scenario ", k, " does not exist (NumScenarios is ", d.scenarios.size(), ")");
  return d.scenarios[k];
}

const ScenarioResult* chosen_scenario_result(const ModelData& d, const Solution* solution, int k) {
  // Called for its check alone: a scenario number out of range throws even when there is no
  // solution, whereas a missing result gives null.
  chosen_scenario(d, k);
  return solution ? value_at(solution->scenario_results, k) : nullptr;
}

std::string generated_name(Kind kind, int index) {
  switch (kind) {
    case Kind::Var: return cat("C", index);
    case Kind::Constr: return cat("R", index);
    case Kind::QConstr: return cat("QC", index);
    case Kind::GenConstr: return cat("GC", index);
    case Kind::Sos: return cat("SOS", index);
  }
  return std::string();
}

}  // namespace pelmora
