// The parameter tuner behind PMRtunemodel and PMRgettuneresult.
#pragma once

#include "model/model.h"

namespace pelmora::tune {

// Solves copies of the model under its own settings and a few alternatives
// within TuneTimeLimit, ranks them (finished solves by run time, the others
// by MIP gap) and keeps the best as the model's tuning results. Its log
// lines go out on the calling thread.
void tune(Model& model);

// Sets the parameters of tuning result i on the model
// (PMR_ERROR_INVALID_ARGUMENT for an i out of range).
void apply_result(Model& model, int i);

}  // namespace pelmora::tune
