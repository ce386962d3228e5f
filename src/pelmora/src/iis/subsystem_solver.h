// Whether a subsystem of the model is feasible: the model without its
// objectives and with every member outside the subsystem dropped (a bound
// made infinite, a row made free, other constraints deleted) is solved like
// any model, on a model of its own that stops when the computing one does.
#pragma once

#include <vector>

#include "iis/members.h"
#include "model/model.h"
#include "solve/session.h"

namespace pelmora::iis {

enum class Answer { Feasible, Infeasible, Unknown, Stopped };

// What a dropped bound becomes where an SOS or general constraint of the
// subsystem needs it finite (a big-M, a function's range): infinite, moved
// far out, or moved out a little (an approximation over a far range may
// need too many pieces).
enum class Widening { None, Far, Near };

class SubsystemSolver {
 public:
  // `members` are the model's (model_members); `time_limit` counts from the
  // start of the session's clock.
  SubsystemSolver(Model& model, solve::Session& session, const std::vector<Member>& members, double time_limit,
                  SignalArm signal_arm);

  // `in` flags the members of the subsystem. A Feasible answer leaves a
  // point of the subsystem in point(); Stopped means terminate, Ctrl-C or
  // the time limit; Unknown a solve that ended without an answer, or one
  // that the solve refused (NOT_SUPPORTED) unless `refusal_fails`, which
  // then throws the refusal.
  Answer solve(const std::vector<char>& in, bool refusal_fails = false);
  const std::vector<double>& point() const { return point_; }
  int solves() const { return solves_; }

  // The solved model's data for the subsystem `in` (SOS, quadratic and
  // general constraints outside it still present).
  ModelData subsystem_data(const std::vector<char>& in, Widening widening) const;

 private:
  std::vector<int> deleted(const std::vector<char>& in, MemberKind kind) const;
  Answer solve_once(const std::vector<char>& in, Widening widening);

  Model& model_;
  solve::Session& session_;
  const std::vector<Member>& members_;
  ModelData base_;  // the model without objectives, scenarios and names
  double time_limit_;
  SignalArm signal_arm_;
  std::vector<double> point_;
  int solves_ = 0;
};

}  // namespace pelmora::iis
