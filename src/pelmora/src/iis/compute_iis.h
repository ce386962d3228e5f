// PMRcomputeIIS on the C++ side.
#pragma once

#include "model/model.h"

namespace pelmora::iis {

// Finds an irreducible infeasible subsystem of the committed model (its
// bounds, linear, quadratic, SOS and general constraints) and stores the IIS
// attributes beside the results of the last optimize.
void compute_iis(Model& model);

}  // namespace pelmora::iis
