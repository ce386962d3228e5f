/*
 * Decides whether a chosen subset of the model's members can hold together, by solving a model
 * derived for just that question. The entry point tries up to three ways of treating dropped
 * bounds and moves to the next one when a solve is refused as not supported. Each attempt builds
 * the subset's data, marks the dropped SOS, quadratic and general constraints as deleted, and runs
 * the ordinary optimizer under what is left of the time limit. A feasible answer overwrites the
 * stored point, so a caller must use it before the next feasible solve.
 */
#include "iis/subsystem_solver.h"

#include <algorithm>
#include <cmath>

#include "attrs/attr_table.h"
#include "derived/derived.h"
#include "solve/optimize.h"

namespace pelmora::iis {
namespace {

bool finite(double v) { return v > -PMR_INFINITY && v < PMR_INFINITY; }

// Far: far enough that hardly any subsystem needs more, near enough that a
// big-M stays well within the integrality tolerance.
double widened(double bound, double direction, Widening widening) {
  double least = widening == Widening::Far ? 1e4 : 10.0;
  // The distance grows with the bound: under Near a bound of 3 moves by 30 and a bound of 0 by 10,
  // under Far both move by 10000.
  return bound + direction * std::max(least, 10.0 * std::fabs(bound));
}

Kind element_kind(MemberKind kind) {
  switch (kind) {
    case MemberKind::QConstr: return Kind::QConstr;
    case MemberKind::Sos: return Kind::Sos;
    default: return Kind::GenConstr;
  }
}

}  // namespace

SubsystemSolver::SubsystemSolver(Model& model, solve::Session& session, const std::vector<Member>& members,
                                 double time_limit, SignalArm signal_arm)
    : model_(model),
      session_(session),
      members_(members),
      base_(derived::feasibility(model.data())),
      time_limit_(time_limit),
      signal_arm_(signal_arm) {
  base_.scenarios.clear();
}

ModelData SubsystemSolver::subsystem_data(const std::vector<char>& in, Widening widening) const {
  ModelData d = base_;
  const ModelData& source = model_.data();
  for (size_t k = 0; k < members_.size(); ++k) {
    if (in[k]) continue;
    const Member& m = members_[k];
    switch (m.kind) {
      case MemberKind::Lower: d.vars.lb[m.index] = -PMR_INFINITY; break;
      case MemberKind::Upper: d.vars.ub[m.index] = PMR_INFINITY; break;
      case MemberKind::Constr:
        // Sense and limits change together, so that an open lower limit stays in step with '<';
        // the infinite upper limit then leaves the row without effect.
        d.rows.sense[m.index] = '<';
        d.rows.lo[m.index] = -PMR_INFINITY;
        d.rows.hi[m.index] = PMR_INFINITY;
        break;
      default: break;  // deleted from the solved model
    }
  }
  if (widening == Widening::None) return d;
  for (size_t k = 0; k < members_.size(); ++k) {
    const Member& m = members_[k];
    // A bound is widened where a kept SOS or general constraint uses its variable and the loop
    // above made it infinite; one that was infinite in the source stays so. Under Far a dropped
    // lower bound of 2 becomes -9998.
    if (!in[k] || (m.kind != MemberKind::Sos && m.kind != MemberKind::GenConstr)) continue;
    for_each_variable(source, m, [&](int j) {
      if (!finite(d.vars.lb[j]) && finite(source.vars.lb[j])) d.vars.lb[j] = widened(source.vars.lb[j], -1.0, widening);
      if (!finite(d.vars.ub[j]) && finite(source.vars.ub[j])) d.vars.ub[j] = widened(source.vars.ub[j], 1.0, widening);
    });
  }
  return d;
}

std::vector<int> SubsystemSolver::deleted(const std::vector<char>& in, MemberKind kind) const {
  std::vector<int> out;
  for (size_t k = 0; k < members_.size(); ++k)
    if (!in[k] && members_[k].kind == kind) out.push_back(members_[k].index);
  return out;
}

Answer SubsystemSolver::solve(const std::vector<char>& in, bool refusal_fails) {
  // Dropped bounds are infinite, unless an SOS or general constraint then
  // lacks one: then they are moved far out; if that is still refused, a
  // little, where only a feasible answer says something.
  std::unique_ptr<Failure> refusal;
  for (Widening widening : {Widening::None, Widening::Far, Widening::Near}) {
    try {
      Answer a = solve_once(in, widening);
      // Near excludes points that the subsystem allows, so infeasibility there proves nothing,
      // while a point found there still holds.
      return widening == Widening::Near && a == Answer::Infeasible ? Answer::Unknown : a;
    } catch (const Failure& f) {
      if (f.code() != PMR_ERROR_NOT_SUPPORTED) throw;
      // The first refusal, met with infinite bounds, is the one kept. It is set whenever the loop
      // runs out, since every widening must have been refused by then.
      if (!refusal) refusal = std::make_unique<Failure>(f);
    }
  }
  if (refusal_fails) throw *refusal;
  return Answer::Unknown;
}

Answer SubsystemSolver::solve_once(const std::vector<char>& in, Widening widening) {
  // The limit spans the whole session, so with a limit of 60 and 45 seconds gone this solve gets
  // 15.
  double seconds_left = time_limit_ - session_.seconds();
  if (session_.stop_everything() || seconds_left <= 0.0) return Answer::Stopped;
  std::unique_ptr<Model> sub = model_.derive(subsystem_data(in, widening));
  for (MemberKind kind : {MemberKind::QConstr, MemberKind::Sos, MemberKind::GenConstr}) {
    std::vector<int> gone = deleted(in, kind);
    sub->mark_deleted(element_kind(kind), static_cast<int>(gone.size()), gone.data());
  }
  ParamValues& p = sub->env().params;
  p.set_int(P_OutputFlag, 0);
  p.set_dbl(P_TimeLimit, seconds_left);
  p.set_int(P_SolutionLimit, 1);  // any point answers the question
  // A cutoff or stop value meant for the model's own objective could end this solve without
  // settling feasibility.
  for (int id : {P_Cutoff, P_BestObjStop, P_BestBdStop}) p.set_dbl(id, param_spec(id).default_number);
  sub->stops_with = &model_;
  sub->solve_hooks.arm_signal(signal_arm_);
  solve::optimize(*sub);
  ++solves_;
  const Solution& sol = *sub->solution();
  // A point counts whatever the status says, so a solve that was stopped after finding one still
  // answers Feasible.
  if (sol.solution_count > 0) {
    auto x = sol.element_number.find(A_X);
    if (x != sol.element_number.end()) {
      point_ = x->second;
      return Answer::Feasible;
    }
  }
  // Without objectives nothing can be unbounded, so the combined status means infeasible here.
  if (sol.status == PMR_INFEASIBLE || sol.status == PMR_INF_OR_UNBD) return Answer::Infeasible;
  if (sol.status == PMR_TIME_LIMIT || sol.status == PMR_INTERRUPTED || session_.stop_everything())
    return Answer::Stopped;
  return Answer::Unknown;
}

}  // namespace pelmora::iis
