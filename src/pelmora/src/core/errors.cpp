/*
 * Rejects element indices outside their range by throwing a Failure that names the kind; the check
 * for committed elements first singles out pending ones, then falls back on the plain range check.
 */
#include "core/errors.h"

namespace pelmora {

const char* plural(Kind kind) {
  switch (kind) {
    case Kind::Var: return "variables";
    case Kind::Constr: return "constraints";
    case Kind::Sos: return "SOS constraints";
    case Kind::QConstr: return "quadratic constraints";
    case Kind::GenConstr: return "general constraints";
  }
  return "elements";
}

void check_committed(long long index, long long committed, long long space, Kind kind) {
  // Indexed by the value of Kind, so the order must follow the enumerators.
  static const char* const kNames[] = {"Variable", "Constraint", "SOS constraint", "Quadratic constraint",
                                       "General constraint"};
  // With committed 5 and space 7, indices 5 and 6 are pending; -1 and 7 fall through.
  if (index >= committed && index < space)
    fail(PMR_ERROR_INDEX_OUT_OF_RANGE, kNames[static_cast<int>(kind)], " ", index,
         " is pending until the model is updated");
  check_index(index, committed, kind);
}

void check_index(long long index, long long count, Kind kind) {
  if (index < 0 || index >= count)
    fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Index ", index, " out of range for ", plural(kind));
}

}  // namespace pelmora
