/*
 * Solves the scenarios one after another and commits a single solution for the whole set. Each
 * pass applies one scenario to a copy of the base data, runs a prepared solve with the time still
 * left, adds up its counters and extracts its result. Scenario 0's solution becomes the carrier:
 * its status, runtime and counts are overwritten with those of the set before the commit.
 */
#include "solve/scenarios.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "attrs/attr_table.h"
#include "derived/derived.h"
#include "solve/check_stop.h"
#include "solve/interrupt_signal.h"
#include "solve/solve_scope.h"
#include "solve/status.h"

namespace pelmora::solve {
namespace {

// What a scenario's solve found. Without a solution the objective value is
// that of none (+infinity minimising); without a bound from the solve, the
// bound is +infinity (minimising) for a scenario proved infeasible and
// -infinity, nothing proved, otherwise.
ScenarioResult scenario_result(const Solution* solved, int sense) {
  double none = sense > 0 ? PMR_INFINITY : -PMR_INFINITY;
  ScenarioResult r;
  r.objective = none;
  r.bound = -none;
  // Null stands for a scenario whose solve never began; it keeps the defaults.
  if (!solved) return r;
  auto x = solved->element_number.find(A_X);
  auto value = solved->model_number.find(A_ObjVal);
  // Point and objective are taken together or not at all, so a result never pairs one with the
  // other's default.
  if (x != solved->element_number.end() && value != solved->model_number.end()) {
    r.x = x->second;
    r.objective = value->second;
  }
  auto bound = solved->model_number.find(A_ObjBound);
  if (bound != solved->model_number.end()) r.bound = bound->second;
  else if (solved->status == PMR_INFEASIBLE) r.bound = none;
  return r;
}

bool stops_sequence(int status) { return status == PMR_TIME_LIMIT || status == PMR_INTERRUPTED; }

// The status of the set (solve/scenarios.h); `stopped` is the status that
// ended the sequence early, or 0.
int overall_status(const std::vector<int>& statuses, int stopped) {
  // An empty list would come out as infeasible below; the caller avoids that, since with at least
  // one scenario either a status was recorded or `stopped` is set.
  if (stopped) return stopped;
  bool all_infeasible = true;
  for (int status : statuses) {
    if (status != PMR_OPTIMAL && status != PMR_INFEASIBLE) return status;
    all_infeasible = all_infeasible && status == PMR_INFEASIBLE;
  }
  return all_infeasible ? PMR_INFEASIBLE : PMR_OPTIMAL;
}

double total(const Solution& s, int attr) {
  auto it = s.model_number.find(attr);
  return it == s.model_number.end() ? 0.0 : it->second;
}

}  // namespace

void optimize_scenarios(Model& m, const SolveStart& start) {
  const ModelData& d = m.data();
  const ParamValues& p = m.env().params;
  int count = static_cast<int>(d.scenarios.size());
  double time_limit = p.get_dbl(P_TimeLimit);
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start.clock_start).count();
  };

  SolveScope scope(m);
  // Keeps Ctrl-C caught between the scenarios' solves, and sees it there.
  SignalWatch watch(start.signal);
  CheckStop check_stop(m, start.clock_start, time_limit, watch);
  // Without its scenarios the copy stays unchanged through the loop, so no scenario's changes
  // carry over into the next.
  ModelData base = d;
  base.scenarios.clear();
  std::unique_ptr<Solution> first;
  std::vector<int> statuses;
  std::vector<ScenarioResult> found;
  double iterations = 0, nodes = 0;
  int barrier_iterations = 0, stopped = 0;
  for (int k = 0; k < count; ++k) {
    watch.poll_host();
    // All solves share one clock: with a limit of 60 and 45 seconds gone, this one gets 15.
    double left = time_limit >= PMR_INFINITY ? INFINITY : time_limit - seconds();
    // Tested before the time, so an interrupt wins when both apply.
    if (m.stop_requested() || watch.fired()) stopped = PMR_INTERRUPTED;
    else if (left <= 0.0) stopped = PMR_TIME_LIMIT;
    if (stopped) break;
    const Scenario& scenario = d.scenarios[k];
    ModelData data = derived::with_scenario(base, scenario);
    SolveRun run;
    run.seconds_left = left;
    // Counts the current one: at k = 1 of 3, two are open.
    run.open_scenarios = count - k;
    run.heading = cat("Solving scenario ", k, scenario.name.empty() ? "" : cat(" '", scenario.name, "'"), " (", k + 1,
                      " of ", count, ")\n");
    std::unique_ptr<Solution> solved;
    try {
      // A stop during the checks is turned into a solution too, so the bookkeeping below handles
      // both endings alike.
      solved = PreparedSolve(m, data, &check_stop).solve(start, run);
    } catch (const CheckStopped& in_check) {
      solved = stopped_in_check(in_check.status, start);
    } catch (const Failure& f) {
      fail(f.code(), "Scenario ", k, ": ", f.message());
    }
    iterations += total(*solved, A_IterCount);
    nodes += total(*solved, A_NodeCount);
    auto barrier = solved->model_integer.find(A_BarIterCount);
    if (barrier != solved->model_integer.end()) barrier_iterations += barrier->second;
    found.push_back(scenario_result(solved.get(), d.sense));
    statuses.push_back(solved->status);
    if (stops_sequence(solved->status)) stopped = solved->status;
    // Must follow every read of `solved`, which the move leaves null.
    if (k == 0) first = std::move(solved);
    if (stopped) break;
  }
  while (static_cast<int>(found.size()) < count) found.push_back(scenario_result(nullptr, d.sense));

  // `first` is null only if the sequence stopped before scenario 0 was solved.
  std::unique_ptr<Solution> results = first ? std::move(first) : std::make_unique<Solution>();
  results->status = overall_status(statuses, stopped);
  results->scenario_results = std::move(found);
  results->model_number[A_Runtime] = seconds();
  results->model_number[A_IterCount] = iterations;
  results->model_number[A_NodeCount] = nodes;
  results->model_integer[A_BarIterCount] = barrier_iterations;
  // Ranges and condition numbers are worked out from the model's own data
  // when read, which is not scenario 0's.
  results->deferred.reset();
  // Has to come before the commit, which takes the results away.
  settle_stop_request(m, start.signal, *results);
  scope.commit(std::move(results));
}

}  // namespace pelmora::solve
