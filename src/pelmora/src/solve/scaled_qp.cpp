#include "solve/scaled_qp.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "solve/compiled_model.h"
#include "solve/highs_c.h"
#include "solve/qp_dual_proof.h"
#include "solve/qp_optimality.h"

namespace pelmora::solve {
namespace {

bool stopped(int status) {
  return status == kHighsModelStatusTimeLimit || status == kHighsModelStatusIterationLimit ||
         status == kHighsModelStatusInterrupt;
}

// The point of the level's answer in its first n columns (HiGHS's, where
// its last run left one, or the one held apart from it), and its row duals
// where they came with it for the QP HiGHS was given (empty otherwise).
bool answer_point(const HighsInstance& highs, const LevelOutcome& out, int n, std::vector<double>& x,
                  std::vector<double>& y) {
  y.clear();
  if (out.apart) {
    x.assign(out.apart->x.begin(), out.apart->x.end());
    y = out.apart->row_dual;
    x.resize(n);
    return true;
  }
  void* h = highs.get();
  int primal = 0, dual = 0;
  Highs_getIntInfoValue(h, "primal_solution_status", &primal);
  Highs_getIntInfoValue(h, "dual_solution_status", &dual);
  x.assign(std::max(Highs_getNumCol(h), n) + 1, 0.0);
  y.assign(Highs_getNumRow(h) + 1, 0.0);
  if (primal != kHighsSolutionStatusFeasible ||
      Highs_getSolution(h, x.data(), nullptr, nullptr, y.data()) == kHighsStatusError)
    return false;
  // The second way's runs hold a form of their own (out.rows_from_point): their duals are not the QP's.
  if (dual != kHighsSolutionStatusFeasible || out.rows_from_point) y.clear();
  else y.pop_back();
  x.resize(n);
  return true;
}

// Moves each column of x (in the QP's own units) that lies beyond a bound
// of `f` by at most `tolerance` onto that bound: a solver's residual
// tolerance leaves such columns a hair outside (a least-squares fit over
// x >= 0 at -1e-9). Whether any moved.
bool onto_bounds(const LinearForm& f, std::vector<double>& x, double tolerance) {
  bool moved = false;
  for (int j = 0; j < f.num_col() && j < static_cast<int>(x.size()); ++j) {
    double v = std::clamp(x[j], f.col_lower[j], f.col_upper[j]);
    if (v != x[j] && std::fabs(v - x[j]) <= tolerance) {
      x[j] = v;
      moved = true;
    }
  }
  return moved;
}

}  // namespace

ScaledQp::ScaledQp(Session& s, const CompiledModel& c) : whole_(held_form(s.highs)) {
  const HessianLower& q = c.hessian;
  whole_.hessian_start = q.start;
  whole_.hessian_index = q.index;
  whole_.hessian_value = q.value;
  whole_.hessian_definite = c.hessian_definite;  // scaling columns by positive factors keeps it
  scaling_ = choose_qp_scaling(whole_);
  scaled_ = scaled_form(whole_, scaling_);
  if (scaling_.objective != 1.0)
    s.message(cat("The QP goes to HiGHS with its objective times 2^", std::log2(scaling_.objective),
                  " (HiGHS's log shows its values so scaled)\n"));
}

const LinearForm& ScaledQp::piqp_form() {
  if (!piqp_chosen_) {
    piqp_chosen_ = true;
    piqp_factor_ = solve::piqp_objective_factor(scaled_, scaling_);
    if (piqp_factor_ != 1.0) {
      piqp_ = std::make_unique<LinearForm>(scaled_);
      scale_objective(*piqp_, piqp_factor_);
    }
  }
  return piqp_ ? *piqp_ : scaled_;
}

void ScaledQp::give_to_highs(Session& s) {
  if (given_) return;
  given_ = true;
  pass_form(scaled_, s.highs, true);
  // HiGHS's QP solver adds 1e-7 to Q's diagonal (the linear columns' zeros
  // included) and reports the reduced costs for that matrix: in these units
  // Q needs no such help, and a linear column scaled down would carry it into
  // its reduced cost many times over. Where it fails on a singular Q, the
  // second way's proximal term serves instead.
  s.highs.set_double("qp_regularization_value", 0.0);
}

std::vector<double> ScaledQp::in_own_units(std::vector<double> x) const {
  for (size_t j = 0; j < scaling_.column.size() && j < x.size(); ++j) x[j] *= scaling_.column[j];
  return x;
}

std::vector<double> ScaledQp::duals_in_own_units(std::vector<double> row_dual) const {
  for (double& y : row_dual) y /= scaling_.objective;
  return row_dual;
}

bool ScaledQp::keeps_model(const std::vector<double>& x, double tolerance) const {
  return solve::keeps_model(whole_, in_own_units(x), tolerance, 0.0);
}

int ScaledQp::prove(Session& s, const std::vector<double>& x, const std::vector<double>* row_dual,
                    const std::function<RunLimits()>& options, const std::vector<int>& objectives) {
  std::vector<double> own_dual;
  if (row_dual) own_dual = duals_in_own_units(*row_dual);
  return prove_own(s, in_own_units(x), row_dual ? &own_dual : nullptr, options, objectives);
}

bool ScaledQp::proved_by_duals(const Session& s, const std::vector<double>& x, const std::vector<double>& row_dual) {
  std::vector<double> own = in_own_units(x);
  if (!duals_prove(s, own, duals_in_own_units(row_dual))) return false;
  proved_ = std::move(own);
  return true;
}

int ScaledQp::prove_own(Session& s, std::vector<double> own, const std::vector<double>* own_dual,
                        const std::function<RunLimits()>& options, const std::vector<int>& objectives) {
  // The duals settle most answers without the linear model's run.
  int proof = own_dual && duals_prove(s, own, *own_dual) ? kHighsModelStatusOptimal
                                                         : prove_optimum(s, whole_, own, options, objectives);
  if (proof == kHighsModelStatusOptimal) proved_ = std::move(own);
  return proof;
}

bool ScaledQp::duals_prove(const Session& s, const std::vector<double>& own,
                           const std::vector<double>& own_dual) const {
  const ParamValues& p = s.model.env().params;
  return duals_prove_optimum(whole_, own, own_dual, p.get_dbl(P_FeasibilityTol), p.get_dbl(P_OptimalityTol));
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
  std::vector<double> x, y;
  if (!answer_point(s.highs, out, n, x, y)) return status;
  for (size_t j = 0; j < out.column_scale.size(); ++j) x[j] *= out.column_scale[j];
  for (double& v : y) v /= out.objective_scale;
  // An answer held apart keeps its bounds exactly, and is proved as it is kept.
  if (status == kHighsModelStatusOptimal && out.apart &&
      onto_bounds(whole_, x, s.model.env().params.get_dbl(P_FeasibilityTol))) {
    for (size_t j = 0; j < x.size(); ++j)
      out.apart->x[j] = j < out.column_scale.size() ? x[j] / out.column_scale[j] : x[j];
  }
  if (status == kHighsModelStatusOptimal && x != proved_) {
    // A QP without rows has duals all the same: none.
    bool duals = !y.empty() || whole_.num_row() == 0;
    int proof = prove_own(s, x, duals ? &y : nullptr, options, objectives);
    if (stopped(proof)) return proof;
    if (proof != kHighsModelStatusOptimal) {
      s.message("The QP's optimum is not proved: the answer does not keep its optimality conditions\n");
      status = kHighsModelStatusUnknown;
      if (!solve::keeps_model(whole_, x, s.model.env().params.get_dbl(P_FeasibilityTol), 0.0)) {
        out.apart.reset();
        s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
        return status;
      }
    }
  }
  // An answer held apart has its value from its point (solve/results.cpp).
  if (out.apart) return status;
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
