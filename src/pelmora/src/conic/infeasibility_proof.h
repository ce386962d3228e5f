// Whether the conic method's certificate that its program is infeasible
// (conic/problem.h: z in the cones' duals, b'z < 0, A'z ~ 0) proves the
// model itself infeasible: no point within the feasibility tolerance of
// every bound, row and quadratic constraint (as the interior-point solve
// holds its answers, scip/interior_point_checks.h) and within it of every
// norm 2 constraint.
//
// The proof is stated on the model's own data, with the certificate's
// numbers as multipliers. Each block of z, put into its cone's dual, gives
// an inequality z's(x) >= -z_0 V valid at every such point, with s(x) the
// block's rows written afresh from the model (the bounds of the relaxed
// sides, the cones' violation V that the tolerance, the rounding of the
// factorisation L'L ~ W and of the cones' constants allow); their sum
// C + h'x >= -T is then refuted over the columns' bounds, widened by the
// tolerance and narrowed by what the rows imply (a column that no bound
// holds must have h_j = 0). Every sum carries a bound on its rounding.
#pragma once

#include <vector>

#include "conic/model_form.h"
#include "convex/forms.h"
#include "model/store.h"

namespace pelmora::conic {

// `fixed`: per column its value, NAN where free (empty: none), as the form
// was stated with; `z`: the certificate. False where it proves nothing.
bool proves_infeasible(const ModelData& d, const convex::ConvexParts& parts, const ModelForm& form,
                       const std::vector<double>& fixed, const std::vector<double>& z, double feasibility_tol);

}  // namespace pelmora::conic
