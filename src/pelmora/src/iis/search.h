// The search for an irreducible infeasible subsystem within an infeasible
// one. Needed members are collected one at a time: the undecided members
// keep their order, and the shortest prefix that, with the members already
// needed, is infeasible ends in a needed member; the rest after it go. That
// prefix is found by halving (or, near the needed members, galloping), where
// a feasible prefix's point lets the search skip every further member that
// the point keeps. Once few undecided members are left near the needed ones,
// they are sorted out in groups. A model with thousands of rows takes a few
// dozen solves.
#pragma once

#include <functional>
#include <vector>

#include "iis/members.h"
#include "iis/subsystem_solver.h"

namespace pelmora::iis {

// Sizes of the search's two subsystems: the members known to be needed (or
// forced in), and the smallest subsystem known to be infeasible.
struct Progress {
  int constr_min = 0, constr_max = 0, bound_min = 0, bound_max = 0;
};

struct SearchResult {
  std::vector<char> in;  // the subsystem found, infeasible
  bool minimal = true;   // every member not forced in proved needed
  bool stopped = false;  // by terminate, Ctrl-C or the time limit
};

// Searches within `start` (flags over `members`), whose infeasibility is
// known when `start_proven`, else first checked; members forced in join it
// and those forced out leave it. A point keeps a member when it
// breaks it by at most `tolerance`. Fails with
// PMR_ERROR_IIS_NOT_INFEASIBLE when `start` is feasible; stopped early
// (terminate, Ctrl-C, time limit), it returns the smallest infeasible
// subsystem found, not minimal.
SearchResult search(const ModelData& d, const std::vector<Member>& members, const std::vector<char>& start,
                    bool start_proven, SubsystemSolver& solver, double tolerance,
                    const std::function<void(const Progress&)>& progress);

}  // namespace pelmora::iis
