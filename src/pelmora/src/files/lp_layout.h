// Choices of the LP writer that more than one of its files need: where
// statements go and which variables need a line in the Bounds section.
#pragma once

#include <cmath>

#include "model/store.h"
#include "pelmora_c.h"

namespace pelmora::files::lp {

// Whether the Bounds section holds a line for a variable: where its bounds
// are not the defaults of its type ([0, 1] for a binary, [0, inf) else).
// A binary's bounds outside [0, 1] are written as the store holds them.
bool has_bounds_line(char type, double lb, double ub);

// The sections that list variables by type; a semi-integer variable is in
// both Generals and Semi-Continuous.
struct TypeList {
  const char* keyword;
  const char* types;
};
inline constexpr TypeList kTypeLists[] = {{"Generals", "IN"}, {"Binaries", "B"}, {"Semi-Continuous", "SN"}};
inline bool in_type_list(const TypeList& list, char type) {
  for (const char* t = list.types; *t; ++t)
    if (*t == type) return true;
  return false;
}

// Whether a linear row is written as a range (terms - v = 0, v bounded): a
// '<' row whose lower bound is not minus infinity, as the loader takes it.
inline bool is_range_row(const Rows& r, int i) { return r.sense[i] == '<' && !(std::isinf(r.lo[i]) && r.lo[i] < 0); }

// Whether the variables of a file written with only the nonzero objective
// terms come into being, where they first appear, in index order. When they
// would not, the objective lists every variable (with 0 where it has none).
bool keeps_variable_order(const ModelData& d, bool indicators_in_constraints);

}  // namespace pelmora::files::lp
