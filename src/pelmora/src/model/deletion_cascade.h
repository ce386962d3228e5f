// What a deletion of variables takes along. Where a variable is one entry of
// a list (a term of a row or of a quadratic constraint, an operand of MAX,
// MIN, AND, OR or NORM, a term of an indicator's row, a member of an SOS) the
// update drops the entry. A general constraint that names the variable in a
// role of its own (a result, the argument of ABS, the binary of an indicator,
// x or y of a piecewise-linear, polynomial or function constraint) cannot
// stand without it and is deleted by the same update; so is a MAX or MIN left
// with neither an operand nor a finite constant, a form its add call refuses.
#pragma once

#include <vector>

#include "model/store.h"

namespace pelmora {

// Clears keep_gen[first + k] for every general constraint k of `g` that
// cannot stand once the variables j with keep_var[j] == 0 are gone. The
// variable indices in `g` are those of keep_var.
void drop_general_without_variables(const GeneralConstraints& g, int first, const std::vector<char>& keep_var,
                                    std::vector<char>& keep_gen);

}  // namespace pelmora
