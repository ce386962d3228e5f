// HiGHS's own IIS of the continuous relaxation of a model's rows and bounds
// (SOS, quadratic and general constraints left out). Where that relaxation is
// infeasible, so is the model, with the same members.
#pragma once

#include <vector>

#include "iis/members.h"
#include "solve/session.h"

namespace pelmora::iis {

// Flags over `members` of the IIS HiGHS finds in `d` (a subsystem's data),
// or an empty vector when the relaxation is feasible.
std::vector<char> relaxation_iis(solve::Session& s, const ModelData& d, const std::vector<Member>& members);

}  // namespace pelmora::iis
