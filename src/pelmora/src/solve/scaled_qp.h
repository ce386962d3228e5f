// A continuous QP's level (solve/level.cpp) from both ends: HiGHS gets the
// QP in units in which it keeps Q whole (solve/qp_scaling.h) before any run,
// and every answer called optimal, whichever run gave it, is proved optimal
// for the QP in its own units (solve/qp_optimality.h) before it stands.
#pragma once

#include <functional>
#include <vector>

#include "solve/level.h"
#include "solve/proofs.h"
#include "solve/qp_scaling.h"
#include "solve/session.h"

namespace pelmora::solve {

struct CompiledModel;

class ScaledQp {
 public:
  // The QP of the level (the rows, bounds and costs HiGHS holds, the Hessian
  // from `c`, which HiGHS has not had yet) is scaled and handed to HiGHS.
  ScaledQp(Session& s, const CompiledModel& c);

  // The QP as the runs get it, in the scaled units.
  const LinearForm& form() const { return scaled_; }
  // The factor from the QP's gradient to form()'s in column j (a column
  // beyond the QP's, one of a run's own form, in the objective's alone).
  double gradient_scale(int j) const {
    return scaling_.objective * (static_cast<size_t>(j) < scaling_.column.size() ? scaling_.column[j] : 1.0);
  }
  // The proof for the point x of form() (solve/qp_optimality.h's
  // prove_optimum on the QP in its own units), remembered where it holds.
  int prove(Session& s, const std::vector<double>& x, const std::function<RunLimits()>& options,
            const std::vector<int>& objectives);
  // Whether the point x of form() keeps the QP's rows and bounds in its own units.
  bool keeps_model(const std::vector<double>& x, double tolerance) const;

  // The level's answer `status`, HiGHS's last run in `s.highs` as `out`
  // tells to read it: its scales become the QP's (`out`'s scales are
  // those of form()); an optimum not proved yet is proved, and without a
  // proof it is unknown (its point cleared where that breaks the model);
  // HiGHS's objective value is made the QP's at the point. The status that
  // follows.
  int settle(Session& s, int status, LevelOutcome& out, const std::function<RunLimits()>& options,
             const std::vector<int>& objectives);

 private:
  std::vector<double> in_own_units(std::vector<double> x) const;

  LinearForm whole_, scaled_;
  QpScaling scaling_;
  std::vector<double> proved_;  // the last point proved optimal, in the QP's own units
};

}  // namespace pelmora::solve
