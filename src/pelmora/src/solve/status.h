// HiGHS's model status as the library's optimisation status. HiGHS reports
// node, leaf and solution limits alike, and an interrupt for every reason; the
// run's own record tells them apart.
#pragma once

#include "solve/level.h"

namespace pelmora::solve {

int optimisation_status(const LevelOutcome& o, bool has_solution);

// A solve asked to stop (terminate, Ctrl-C) ends stopped, also where the
// request came after HiGHS last looked for one (at the end of a run, in a
// check or a concurrent method's run, in a callback after the last run): an
// end that `o` reached by itself becomes the stop's. A limit's own stop stands.
void heed_stop_request(Session& s, LevelOutcome& o);

// At the end of a solve armed by `arm`, its answer known: a stop asked for
// after the solve's last look (terminate, Ctrl-C, the host's check, asked
// once more here) makes an end the solve reached by itself stopped, as
// heed_stop_request does for a run. The answer's point stays.
void settle_stop_request(const Model& m, SignalArm arm, Solution& results);

// Whether a status comes with a usable primal solution when HiGHS has one.
bool status_keeps_solution(int status);

}  // namespace pelmora::solve
