// The first way of the interior-point solve (scip/interior_point.h): the
// library's own conic method (conic/problem.h) on the model stated as a
// conic program (conic/model_form.h). Cheap where Ipopt's set-up is not
// (models of a few columns), and at home with rotated cones, which hold
// Ipopt long near their apex.
#pragma once

#include <optional>

#include "convex/forms.h"
#include "model/store.h"
#include "scip/interior_point.h"
#include "scip/scaling.h"
#include "solve/session.h"

namespace pelmora::scip {

// The answer where the conic solve ends the matter (an optimum whose point
// keeps the model, a certificate that there is none, a stop or the time
// limit); nothing where Ipopt is to take the model on in the time left.
// `u`: the model's units for the interior-point solve (scip/nlp_units.h).
std::optional<InteriorPointAnswer> solve_conic_first(solve::Session& host, const ModelData& d,
                                                    const convex::ConvexParts& parts, const Units& u,
                                                    const InteriorPointCall& call);

}  // namespace pelmora::scip
