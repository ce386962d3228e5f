// PMRoptimize on the C++ side.
#pragma once

#include "model/model.h"

namespace pelmora::solve {

// Applies pending changes, solves the committed model through HiGHS and
// stores the results on the model (also when the solve stops early).
void optimize(Model& model);

}  // namespace pelmora::solve
