// HiGHS's own IIS of the continuous relaxation of a model's rows and bounds
// (SOS, quadratic and general constraints left out). Where that relaxation is
// infeasible, so is the model, with the same members.
#pragma once

#include <vector>

#include "iis/members.h"
#include "solve/session.h"

namespace pelmora::iis {

struct RelaxationIis {
  // Flags over the members; empty when the relaxation is feasible.
  std::vector<char> in;
  // Stopped (terminate, Ctrl-C) before HiGHS found its IIS: `in` is the
  // subsystem of the proof that the relaxation is infeasible, not shown to
  // be irreducible.
  bool stopped = false;
};

// The IIS HiGHS finds in `d` (a subsystem's data). Stopped before the
// relaxation was shown infeasible, it fails (PMR_ERROR_DATA_NOT_AVAILABLE).
RelaxationIis relaxation_iis(solve::Session& s, const ModelData& d, const std::vector<Member>& members);

}  // namespace pelmora::iis
