// Why the cutting-plane loop stopped at a limit: the reason its log line
// gives, and the status that each limit of the user's leaves (as it would
// after a MIP that HiGHS solves alone).
#pragma once

#include "solve/session.h"

namespace pelmora::solve {

struct LevelOutcome;

// A run stopped by the session (`why` not None, terminate and Ctrl-C aside).
const char* stop_text(StopReason why);
int stop_status(StopReason why);
// A run that HiGHS ended short of an answer (its model status); the status
// is 0 where no limit of the user's ended it (a failure).
const char* run_limit_text(int highs_status);
int run_limit_status(int highs_status, const LevelOutcome& level);

}  // namespace pelmora::solve
