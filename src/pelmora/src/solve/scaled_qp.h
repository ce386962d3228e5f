// A continuous QP's level (solve/level.cpp) from both ends: HiGHS gets the
// QP in units in which it keeps Q whole (solve/qp_scaling.h) before any run,
// and ProxQP (qp/choice.h) the same form; every answer called
// optimal, whichever solver and run gave it, is proved optimal once for the
// QP in its own units (by its duals, solve/qp_dual_proof.h, or by the linear
// model, solve/qp_optimality.h) before it stands.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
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
  // from `c`, which HiGHS has not had yet), scaled.
  ScaledQp(Session& s, const CompiledModel& c);
  // The scaled QP handed to HiGHS, before its first run on it: ProxQP, where
  // it runs first and solves the QP, needs none of HiGHS (which takes a
  // while over a large Q).
  void give_to_highs(Session& s);

  // The QP as the runs get it, in the scaled units.
  const LinearForm& form() const { return scaled_; }
  // The factor from the QP's gradient to form()'s in column j (a column
  // beyond the QP's, one of a run's own form, in the objective's alone).
  double gradient_scale(int j) const { return scaling_.objective * column_scale(j); }
  // The QP as PIQP gets it: form() with its objective times
  // piqp_objective_factor() further (solve/qp_scaling.h); a copy of form()
  // made at the first call where that factor is not 1.
  const LinearForm& piqp_form();
  double piqp_objective_factor() const { return piqp_factor_; }
  // The QP in its own units, before scaling: PIQP equilibrates the QP it
  // gets, and on ours (BOYD2) stalled short of its tolerance.
  const LinearForm& own_form() const { return whole_; }
  // The factor from a value of column j of form() to the QP's, and the QP's
  // objective's to form()'s.
  double column_scale(int j) const {
    return static_cast<size_t>(j) < scaling_.column.size() ? scaling_.column[j] : 1.0;
  }
  double objective_scale() const { return scaling_.objective; }
  // The largest factor from a column of form() to the QP's (at least 1):
  // a bound of form() kept to t is one of the QP kept to t times that.
  double largest_column_scale() const {
    double largest = 1.0;
    for (double v : scaling_.column) largest = std::max(largest, v);
    return largest;
  }
  // The proof for the point x of form() on the QP in its own units, by the
  // row duals `row_dual` of form() that came with it where given
  // (solve/qp_dual_proof.h), else (or where they prove nothing) by the
  // linear model (solve/qp_optimality.h); remembered where it holds.
  int prove(Session& s, const std::vector<double>& x, const std::vector<double>* row_dual,
            const std::function<RunLimits()>& options, const std::vector<int>& objectives);
  // The proof by the duals alone (an answer whose duals do not prove it
  // goes on to another solver); remembered where it holds.
  bool proved_by_duals(const Session& s, const std::vector<double>& x, const std::vector<double>& row_dual);
  // Whether the point x of form() keeps the QP's rows and bounds in its own units.
  bool keeps_model(const std::vector<double>& x, double tolerance) const;

  // The level's answer `status`, HiGHS's last run in `s.highs` or the
  // answer held apart in `out.apart` as `out` tells to read it: its scales
  // become the QP's (`out`'s scales are those of form()); an optimum not
  // proved yet is proved, and without a proof it is unknown (its point
  // cleared where that breaks the model); HiGHS's objective value is made
  // the QP's at the point. The status that follows.
  int settle(Session& s, int status, LevelOutcome& out, const std::function<RunLimits()>& options,
             const std::vector<int>& objectives);

 private:
  // A point, and row duals, of form() in the QP's own units.
  std::vector<double> in_own_units(std::vector<double> x) const;
  std::vector<double> duals_in_own_units(std::vector<double> row_dual) const;
  // prove() for the point `own` and the row duals `own_dual` (or none) in the QP's own units.
  int prove_own(Session& s, std::vector<double> own, const std::vector<double>* own_dual,
                const std::function<RunLimits()>& options, const std::vector<int>& objectives);
  bool duals_prove(const Session& s, const std::vector<double>& own, const std::vector<double>& own_dual) const;

  LinearForm whole_, scaled_;
  QpScaling scaling_;
  std::unique_ptr<LinearForm> piqp_;  // piqp_form() where not form()
  double piqp_factor_ = 1.0;
  bool piqp_chosen_ = false;  // whether piqp_factor_ is set
  std::vector<double> proved_;  // the last point proved optimal, in the QP's own units
  bool given_ = false;          // whether HiGHS holds form()
};

}  // namespace pelmora::solve
