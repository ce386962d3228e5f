// PMRoptimize: the solve with the files the user asked for, SolFiles during
// it and ResultFile after it. Solves the library runs for itself (tuning
// trials, IIS subsystems, feasibility relaxations, batch jobs) write neither.
#pragma once

#include "model/model.h"

namespace pelmora::solve {

// Once the results are stored, a file that could not be written makes the
// call fail with the file's error; the results stay.
void optimize_for_user(Model& model);

}  // namespace pelmora::solve
