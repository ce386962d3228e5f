// FarkasDual and FarkasProof, or UnbdRay, of a continuous linear model that
// InfUnbdInfo asks for: HiGHS's proof of its answer, checked on the user's
// model before it is kept (solve/proofs.h); a proof that does not hold up is
// not shown.
#pragma once

#include "model/solution.h"

namespace pelmora::solve {

class Session;
struct CompiledModel;

void add_certificates(Solution& results, Session& s, const CompiledModel& c);

}  // namespace pelmora::solve
