// The parameter sets the tuner tries on a model: single changes of
// parameters that reach HiGHS, chosen by the kind of model.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"
#include "tune/tune_result.h"

namespace pelmora::tune {

// Alternatives to the current parameter values of `m`, each one changed
// parameter; parameters fixed for tuning and values already set are left out.
std::vector<TuneResult> single_changes(const Model& m);

// One set holding the best value of every parameter of `improving` (single
// changes that beat the model's own settings, best first); empty unless two
// or more parameters are involved.
TuneResult combined(const std::vector<TuneResult>& improving);

// "Method=1, Presolve=0", or "no changes".
std::string describe(const TuneResult& set);

}  // namespace pelmora::tune
