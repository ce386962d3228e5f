/*
 * Measures how a model solves under one set of changed parameters, on a clone. The set goes in
 * first, then the trial's own seed, time and gap limits over it, so the trial's time limit holds
 * whatever the set changes; the figures come from the clone's solution after the solve.
 */
#include "tune/trials.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "solve/optimize.h"

namespace pelmora::tune {
namespace {

void apply(ParamValues& p, const ParamSetting& s) {
  if (param_spec(s.param).type == ParamType::Int) p.set_int(s.param, static_cast<int>(s.value));
  else p.set_dbl(s.param, s.value);
}

double figure(const Solution& sol, int attr, double missing) {
  auto it = sol.model_number.find(attr);
  return it == sol.model_number.end() ? missing : it->second;
}

}  // namespace

TrialOutcome run_trial(const Model& m, const TuneResult& set, const TrialOptions& o) {
  std::unique_ptr<Model> copy = m.clone();
  ParamValues& p = copy->env().params;
  for (const ParamSetting& s : set.settings) apply(p, s);
  // Seed plus trial number can pass the parameter's maximum; clamped, it stays a valid value.
  p.set_int(P_Seed, std::clamp(o.seed, 0, static_cast<int>(param_spec(P_Seed).maximum)));
  p.set_dbl(P_TimeLimit, std::max(0.0, std::min(p.get_dbl(P_TimeLimit), o.time_limit)));
  // Only ever loosens the gap: with MIPGap 0.0001 a target of 0.01 takes over, while 0 changes
  // nothing.
  if (o.target_gap > p.get_dbl(P_MIPGap)) p.set_dbl(P_MIPGap, o.target_gap);
  if (!o.show_log) p.set_int(P_OutputFlag, 0);
  copy->solve_hooks.arm_signal(o.armed);
  copy->stops_with = &m;  // a terminate request for the tuned model stops the trial

  solve::optimize(*copy);
  const Solution& sol = *copy->solution();
  TrialOutcome out;
  out.finished = sol.status == PMR_OPTIMAL || sol.status == PMR_INFEASIBLE || sol.status == PMR_INF_OR_UNBD ||
                 sol.status == PMR_UNBOUNDED;
  out.interrupted = sol.status == PMR_INTERRUPTED;
  out.seconds = figure(sol, A_Runtime, 0.0);
  out.gap = out.finished ? 0.0 : figure(sol, A_MIPGap, INFINITY);
  return out;
}

}  // namespace pelmora::tune
