// PMRoptimize on the C++ side.
#pragma once

#include "model/model.h"

namespace pelmora::solve {

class SolutionFiles;

// Applies pending changes, solves the committed model through HiGHS and
// stores the results on the model (also when the solve stops early).
// `solution_files`, when given, receives each new incumbent.
void optimize(Model& model, SolutionFiles* solution_files = nullptr);

}  // namespace pelmora::solve
