#include "solve/scaled_qp.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/qp_optimality.h"

namespace pelmora::solve {
namespace {

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

// HiGHS's point in its first n columns, where its last run left one.
bool highs_point(const HighsInstance& highs, int n, std::vector<double>& x) {
  void* h = highs.get();
  int primal = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  x.assign(std::max(Highs_getNumCol(h), n) + 1, 0.0);
  if (primal != kHighsSolutionStatusFeasible ||
      Highs_getSolution(h, x.data(), nullptr, nullptr, nullptr) == kHighsStatusError)
    return false;
  x.resize(n);
  return true;
}

}  // namespace

ScaledQp::ScaledQp(Session& s, const CompiledModel& c) : whole_(held_form(s.highs)) {
  const HessianLower& q = c.hessian;
  whole_.hessian_start = q.start;
  whole_.hessian_index = q.index;
  whole_.hessian_value = q.value;
  scaling_ = choose_qp_scaling(whole_);
  scaled_ = scaled_form(whole_, scaling_);
  pass_form(scaled_, s.highs, true);
  // HiGHS's QP solver adds 1e-7 to Q's diagonal (the linear columns' zeros
  // included) and reports the reduced costs for that matrix: in these units
  // Q needs no such help, and a linear column scaled down would carry it into
  // its reduced cost many times over. Where it fails on a singular Q, the
  // second way's proximal term serves instead.
  s.highs.set_double("qp_regularization_value", 0.0);
  if (scaling_.objective != 1.0)
    s.message(cat("The QP goes to HiGHS with its objective times 2^", std::log2(scaling_.objective),
                  " (HiGHS's log shows its values so scaled)\n"));
}

std::vector<double> ScaledQp::in_own_units(std::vector<double> x) const {
  for (size_t j = 0; j < scaling_.column.size() && j < x.size(); ++j) x[j] *= scaling_.column[j];
  return x;
}

bool ScaledQp::keeps_model(const std::vector<double>& x, double tolerance) const {
  return solve::keeps_model(whole_, in_own_units(x), tolerance, 0.0);
}

int ScaledQp::prove(Session& s, const std::vector<double>& x, const std::function<RunLimits()>& options,
                    const std::vector<int>& objectives) {
  std::vector<double> own = in_own_units(x);
  int proof = prove_optimum(s, whole_, own, options, objectives);
  if (proof == kHighsModelStatusOptimal) proved_ = std::move(own);
  return proof;
}

int ScaledQp::settle(Session& s, int status, LevelOutcome& out, const std::function<RunLimits()>& options,
                     const std::vector<int>& objectives) {
  int n = whole_.num_col();
  // The runs' scales after this scaling's.
  if (!scaling_.column.empty()) {
    out.column_scale.resize(n, 1.0);
    for (int j = 0; j < n; ++j) out.column_scale[j] *= scaling_.column[j];
  }
  out.objective_scale *= scaling_.objective;
  std::vector<double> x;
  if (!highs_point(s.highs, n, x)) return status;
  for (size_t j = 0; j < out.column_scale.size(); ++j) x[j] *= out.column_scale[j];
  if (status == kHighsModelStatusOptimal && x != proved_) {
    int proof = prove_optimum(s, whole_, x, options, objectives);
    if (stopped(proof)) return proof;
    if (proof != kHighsModelStatusOptimal) {
      s.message("The QP's optimum is not proved: the answer does not keep its optimality conditions\n");
      status = kHighsModelStatusUnknown;
      if (!solve::keeps_model(whole_, x, s.model.env().params.get_dbl(P_FeasibilityTol), 0.0)) {
        s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
        return status;
      }
    }
  }
  // HiGHS's value is the scaled objective's (the proximal one's after the
  // second way): the offset makes it the QP's at the point.
  double offset = 0.0;
  void* h = s.highs.get();
  s.highs.check(Highs_getObjectiveOffset(h, &offset), "Highs_getObjectiveOffset");
  s.highs.check(Highs_changeObjectiveOffset(h, offset + objective_at(whole_, x) - Highs_getObjectiveValue(h)),
                "Highs_changeObjectiveOffset");
  return status;
}

}  // namespace pelmora::solve
