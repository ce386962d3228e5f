// The reformulation of each kind of element, written through a Builder.
#pragma once

#include "reformulate/builder.h"

namespace pelmora::reformulate {

void reformulate_sos(Builder& b, int s);                   // sos.cpp
void reformulate_max_min(Builder& b, int gc);              // selection.cpp
void reformulate_abs(Builder& b, int gc);                  // selection.cpp
void reformulate_norm(Builder& b, int gc);                 // selection.cpp
void reformulate_and_or(Builder& b, int gc);               // logic.cpp
void reformulate_indicator(Builder& b, int gc);            // indicator.cpp
void reformulate_pwl(Builder& b, int gc);                  // pwl_reformulation.cpp
void reformulate_pwl_objective(Builder& b, int col);       // pwl_reformulation.cpp
void reformulate_function(Builder& b, int gc);             // function_constraints.cpp

// The selection shared by MAX, MIN and the maximum norm: result = the
// largest (sign 1) or smallest (sign -1) of the candidate columns and, when
// `has_constant`, of `constant`.
void add_selection(Builder& b, const Owner& owner, int result, const std::vector<int>& candidates, bool has_constant,
                   double constant, int sign);
// result = |arg|, with one binary when arg can take both signs.
void add_absolute(Builder& b, const Owner& owner, const std::string& role, int result, int arg);

}  // namespace pelmora::reformulate
