// The feasibility relaxation of a model, made in place: the elastic form of
// the model (feasrelax/elastic.h) either minimising the penalty, or, with
// minrelax, first solved for the least penalty, which then bounds the
// penalty while the original objectives are restored.
#pragma once

#include "feasrelax/elastic.h"
#include "model/model.h"

namespace pelmora::feasrelax {

// Changes the model only when everything has succeeded. Returns the least
// penalty with minrelax, else 0.
double relax_for_feasibility(Model& m, int relaxobjtype, bool minrelax, const Penalties& p);

}  // namespace pelmora::feasrelax
