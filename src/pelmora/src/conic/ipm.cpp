#include "conic/ipm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "conic/cones.h"
#include "conic/equilibrate.h"
#include "conic/kkt.h"
#include "conic/vectors.h"

namespace pelmora::conic {
namespace {

using Clock = std::chrono::steady_clock;

// The share of the way to the cones' boundary a step takes.
constexpr double kStepShare = 0.99;
// Steps shorter than this, this many times running, end the solve.
constexpr double kStallStep = 1e-9;
constexpr int kStallMost = 5;
// The Newton solves' accuracy follows mu, within [1e-13, 1e-9].
constexpr double kAccuracyPerMu = 1e-4;
// A certificate of infeasibility is offered to the caller's proof from
// |A'z| <= kOfferFirst (-b'z) on, then again each time that share has
// fallen kOfferFall times below the last refused offer: the last
// iterations before the method's own tolerance (|A'z| falling 100 times
// an iteration) cost the most, their Newton systems nearly singular.
constexpr double kOfferFirst = 1e-1;
constexpr double kOfferFall = 100.0;

// The largest |v_i / scale_i|.
double scaled_inf_norm(const std::vector<double>& v, const std::vector<double>& scale) {
  double most = 0.0;
  for (size_t i = 0; i < v.size(); ++i) most = std::max(most, std::abs(v[i] / scale[i]));
  return most;
}

bool sound_columns(const SparseColumns& M) {
  if (M.rows < 0 || M.cols < 0 || static_cast<int>(M.start.size()) != M.cols + 1 || M.start[0] != 0) return false;
  for (int j = 0; j < M.cols; ++j)
    if (M.start[j + 1] < M.start[j]) return false;
  size_t entries = static_cast<size_t>(M.start[M.cols]);
  if (M.index.size() < entries || M.value.size() < entries) return false;
  for (size_t t = 0; t < entries; ++t)
    if (M.index[t] < 0 || M.index[t] >= M.rows || !std::isfinite(M.value[t])) return false;
  return true;
}

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

ConeLayout layout_of(const ConicProblem& p) {
  ConeLayout cones;
  cones.zero = p.zero;
  cones.nonneg = p.nonneg;
  cones.rows = p.m();
  int row = p.zero + p.nonneg;
  for (int k : p.soc) {
    cones.soc_start.push_back(row);
    cones.soc_size.push_back(k);
    row += k;
  }
  return cones;
}

// The iteration, on the equilibrated problem.
class Solver {
 public:
  Solver(const ConicProblem& p, const ConicSettings& settings, Clock::time_point started)
      : settings_(settings), started_(started), cones_(layout_of(p)), h_(equilibrate(p, cones_)),
        kkt_(h_, cones_, settings.threads), w_(cones_), n_(p.n()), m_(p.m()) {
    for (auto* v : {&x_, &rd_, &px_, &atz_, &x1_, &dx_, &rx_, &work_n_}) v->assign(n_, 0.0);
    for (auto* v : {&s_, &z_, &rp_, &ax_, &z1_, &dz_, &ds_, &dz_aff_, &ds_aff_, &rz_, &rc_, &u_, &work_m_,
                    &work_m2_})
      v->assign(m_, 0.0);
    extra1_.assign(kkt_.extra_rows(), 0.0);
    extra_.assign(kkt_.extra_rows(), 0.0);
    minus_q_ = h_.q;
    for (double& v : minus_q_) v = -v;
    q_norm_ = inf_norm(p.q);
    b_norm_ = inf_norm(p.b);
    if (std::isfinite(settings.time_limit))
      expired_ = [this] { return std::chrono::duration<double>(Clock::now() - started_).count() >= settings_.time_limit; };
  }

  ConicResult run();

 private:
  struct Direction {
    double tau = 0.0, kappa = 0.0;
  };

  void start();
  void residuals();
  bool converged(ConicResult& result);
  double gap_size() const;
  // The largest of the residuals and the gap over the tolerances that
  // `feasibility` and `gap_rel` give: 1 or less meets them.
  double merit(double feasibility, double gap_rel) const;
  // Keeps the iterate where it is the best so far.
  void keep_if_best();
  void restore_best();
  bool certificate(ConicResult& result);
  bool direction(Direction& d);
  double step(const Direction& d) const;
  void unscaled_iterate(ConicResult& result) const;
  void log_line(int iteration, double step, double sigma) const;

  const ConicSettings& settings_;
  Clock::time_point started_;
  std::function<bool()> expired_;  // the time limit passed (none without one), asked within factorisations
  ConeLayout cones_;
  ScaledProblem h_;
  KktSystem kkt_;
  NtScaling w_;
  int n_, m_;
  double q_norm_ = 0.0, b_norm_ = 0.0;

  std::vector<double> x_, s_, z_;
  double tau_ = 1.0, kappa_ = 1.0;
  // Residuals: rd = P x + A'z + q tau, rp = A x + s - b tau, rg = q'x + b'z + x'Px / tau + kappa.
  std::vector<double> rd_, rp_, px_, atz_, ax_;
  double rg_ = 0.0, xpx_ = 0.0, qx_ = 0.0, bz_ = 0.0, mu_ = 0.0;
  // Unscaled measures for the log and the stopping tests.
  double primal_residual_ = 0.0, dual_residual_ = 0.0, gap_ = 0.0, pobj_ = 0.0, dobj_ = 0.0;
  // [x1; z1] = K^-1 [-q; b] and the tau equation's coefficient.
  std::vector<double> x1_, z1_, minus_q_;
  // The extra rows' values of the expanded cones, with x1, z1 and with the direction.
  std::vector<double> extra1_, extra_;
  double tau_coefficient_ = 0.0;
  std::vector<double> dx_, dz_, ds_, dz_aff_, ds_aff_;
  std::vector<double> rx_, rz_, rc_, u_, work_n_, work_m_, work_m2_;
  double rt_ = 0.0, rk_ = 0.0;
  double offer_below_ = kOfferFirst;  // the share of A'z below which a certificate is offered
  // The best iterate by merit() at the tolerances, and its merit at the
  // reduced ones.
  std::vector<double> best_x_, best_s_, best_z_;
  double best_tau_ = 1.0, best_pobj_ = NAN, best_dobj_ = NAN;
  double best_merit_ = INFINITY, best_reduced_ = INFINITY;
};

void Solver::start() {
  // The least-squares points: x, s from min 1/2 x'Px + 1/2 |s|^2 with
  // Ax + s = b, and z from min 1/2 |z|^2 with Px + A'z + q = 0, each moved
  // into the cones' interior along e as far as needed.
  std::fill(work_m_.begin(), work_m_.end(), 0.0);
  add_identity(cones_, 1.0, work_m_.data());
  w_.update(work_m_.data(), work_m_.data());
  std::vector<double> unused(n_);
  if (!kkt_.factor(w_, expired_) || !kkt_.solve(work_n_.data(), h_.b.data(), x_.data(), z_.data()) ||
      !kkt_.solve(minus_q_.data(), work_m2_.data(), unused.data(), s_.data())) {
    std::fill(x_.begin(), x_.end(), 0.0);
    std::fill(z_.begin(), z_.end(), 0.0);
    std::fill(s_.begin(), s_.end(), 0.0);
  }
  // The first solve left -s in z, the second z in s.
  std::swap(s_, z_);
  for (double& v : s_) v = -v;
  for (int i = 0; i < cones_.zero; ++i) s_[i] = 0.0;
  for (auto* v : {&s_, &z_}) {
    double least = min_eigenvalue(cones_, v->data());
    if (std::isfinite(least) && least <= 0.0) add_identity(cones_, 1.0 - least, v->data());
  }
  tau_ = kappa_ = 1.0;
}

void Solver::residuals() {
  symmetric_multiply(h_.P, x_.data(), px_.data());
  multiply(h_.At, z_.data(), atz_.data());
  multiply(h_.A, x_.data(), ax_.data());
  for (int j = 0; j < n_; ++j) rd_[j] = px_[j] + atz_[j] + h_.q[j] * tau_;
  for (int i = 0; i < m_; ++i) rp_[i] = ax_[i] + s_[i] - h_.b[i] * tau_;
  xpx_ = dot(x_, px_);
  qx_ = dot(h_.q, x_);
  bz_ = dot(h_.b, z_);
  rg_ = qx_ + bz_ + xpx_ / tau_ + kappa_;
  mu_ = (dot(s_, z_) + tau_ * kappa_) / (cones_.degree() + 1);

  // The same measures on the caller's problem: x = rho D xh / tau,
  // s = rho E^-1 sh / tau, z = E zh / (c tau).
  double c = h_.c, t = tau_, primal = h_.rho / t;
  primal_residual_ = primal * scaled_inf_norm(rp_, h_.E) /
                     (1.0 + std::max({b_norm_, primal * scaled_inf_norm(ax_, h_.E), primal * scaled_inf_norm(s_, h_.E)}));
  dual_residual_ = scaled_inf_norm(rd_, h_.D) / (c * t) /
                   (1.0 + std::max({q_norm_, scaled_inf_norm(px_, h_.D) / (c * t),
                                    scaled_inf_norm(atz_, h_.D) / (c * t)}));
  double quadratic = h_.rho * xpx_ / (t * t * c), linear = h_.rho * qx_ / (t * c),
         dual_linear = h_.rho * bz_ / (t * c);
  pobj_ = 0.5 * quadratic + linear;
  dobj_ = -0.5 * quadratic - dual_linear;
  gap_ = std::abs(quadratic + linear + dual_linear);
}

double Solver::gap_size() const {
  return std::max({std::abs(pobj_), std::abs(dobj_), std::abs(h_.rho * qx_ / (tau_ * h_.c)),
                   std::abs(h_.rho * bz_ / (tau_ * h_.c))});
}

double Solver::merit(double feasibility, double gap_rel) const {
  double ratio = settings_.gap_rel_tol > 0.0 ? gap_rel / settings_.gap_rel_tol : 1.0;
  double gap_tol = settings_.gap_abs_tol * ratio + gap_rel * gap_size();
  return std::max({primal_residual_ / feasibility, dual_residual_ / feasibility, gap_ / gap_tol});
}

void Solver::keep_if_best() {
  double now = merit(settings_.feasibility_tol, settings_.gap_rel_tol);
  if (!(now < best_merit_)) return;
  best_merit_ = now;
  best_reduced_ = settings_.reduced_feasibility_tol > 0.0 && settings_.reduced_gap_rel_tol > 0.0
                      ? merit(settings_.reduced_feasibility_tol, settings_.reduced_gap_rel_tol)
                      : INFINITY;
  best_x_ = x_;
  best_s_ = s_;
  best_z_ = z_;
  best_tau_ = tau_;
  best_pobj_ = pobj_;
  best_dobj_ = dobj_;
}

void Solver::restore_best() {
  if (best_x_.empty()) return;
  x_.swap(best_x_);
  s_.swap(best_s_);
  z_.swap(best_z_);
  tau_ = best_tau_;
  pobj_ = best_pobj_;
  dobj_ = best_dobj_;
}

bool Solver::converged(ConicResult& result) {
  double size = gap_size();
  if (primal_residual_ <= settings_.feasibility_tol && dual_residual_ <= settings_.feasibility_tol &&
      gap_ <= settings_.gap_abs_tol + settings_.gap_rel_tol * size) {
    result.status = ConicStatus::Solved;
    unscaled_iterate(result);
    return true;
  }
  return false;
}

bool Solver::certificate(ConicResult& result) {
  if (!(tau_ < kappa_)) return false;
  double tol = settings_.infeasibility_tol;
  double bz = h_.rho * bz_;  // b'z of z = E zh
  if (bz < 0.0) {
    double share = scaled_inf_norm(atz_, h_.D) / -bz;
    bool offer = settings_.proves_infeasible && share <= offer_below_;
    if (share <= tol || offer) {
      // z = E zh / (-b'E zh): b'z = -1, A'z = 0, z in the cones' duals.
      result.z.resize(m_);
      for (int i = 0; i < m_; ++i) result.z[i] = h_.E[i] * z_[i] / -bz;
      if (share <= tol || settings_.proves_infeasible(result.z)) {
        result.status = ConicStatus::PrimalInfeasible;
        result.x.assign(n_, NAN);
        result.s.assign(m_, NAN);
        return true;
      }
      offer_below_ = share / kOfferFall;
    }
  }
  if (qx_ < 0.0) {
    double size = -h_.rho * qx_ / h_.c;  // -q'x of x = rho D xh
    for (int i = 0; i < m_; ++i) work_m_[i] = ax_[i] + s_[i];
    if (h_.rho * scaled_inf_norm(work_m_, h_.E) <= tol * size && scaled_inf_norm(px_, h_.D) / h_.c <= tol * size) {
      result.status = ConicStatus::DualInfeasible;
      result.x.resize(n_);
      result.s.resize(m_);
      for (int j = 0; j < n_; ++j) result.x[j] = h_.rho * h_.D[j] * x_[j] / size;
      for (int i = 0; i < m_; ++i) result.s[i] = h_.rho * s_[i] / h_.E[i] / size;
      result.z.assign(m_, NAN);
      return true;
    }
  }
  return false;
}

// Solves the Newton system for the right-hand sides in rx_, rz_, rt_, rc_,
// rk_ (the complementarity rows lambda o (W dz + W^-1 ds) = rc and
// kappa dtau + tau dkappa = rk) into dx_, dz_, ds_ and d.
bool Solver::direction(Direction& d) {
  const std::vector<double>& lambda = w_.lambda();
  cone_divide(cones_, lambda.data(), rc_.data(), u_.data());
  w_.apply(u_.data(), work_m_.data());
  for (int i = 0; i < m_; ++i) work_m_[i] = rz_[i] - work_m_[i];
  if (!kkt_.solve(rx_.data(), work_m_.data(), dx_.data(), dz_.data(), extra_.data())) return false;
  // dtau from the gap's row, with dx = dx2 + dtau x1, dz = dz2 + dtau z1.
  double numerator = rt_ - rk_ / tau_;
  for (int j = 0; j < n_; ++j) numerator -= (h_.q[j] + 2.0 * px_[j] / tau_) * dx_[j];
  numerator -= dot(h_.b, dz_);
  d.tau = numerator / tau_coefficient_;
  if (!std::isfinite(d.tau)) return false;
  for (int j = 0; j < n_; ++j) dx_[j] += d.tau * x1_[j];
  for (int i = 0; i < m_; ++i) dz_[i] += d.tau * z1_[i];
  for (size_t i = 0; i < extra_.size(); ++i) extra_[i] += d.tau * extra1_[i];
  // ds = W (lambda \ rc - W dz)
  w_.apply(dz_.data(), work_m_.data());
  for (int i = 0; i < m_; ++i) work_m2_[i] = u_[i] - work_m_[i];
  w_.apply(work_m2_.data(), ds_.data());
  // A cone whose W'W the system holds in expanded form takes
  // ds = W (lambda \ rc) - W'W dz with that form's W'W: the primal rows
  // then hold to the solve's accuracy, where W (W dz) would add the
  // difference of the two forms times dz.
  if (kkt_.expanded_product(dz_.data(), extra_.data(), work_m_.data())) {
    w_.apply(u_.data(), work_m2_.data());
    for (size_t c = 0; c < cones_.soc_size.size(); ++c) {
      if (!kkt_.expanded(static_cast<int>(c))) continue;
      for (int i = cones_.soc_start[c]; i < cones_.soc_start[c] + cones_.soc_size[c]; ++i)
        ds_[i] = work_m2_[i] - work_m_[i];
    }
  }
  d.kappa = (rk_ - kappa_ * d.tau) / tau_;
  return true;
}

double Solver::step(const Direction& d) const {
  double a = std::min(max_step(cones_, s_.data(), ds_.data()), max_step(cones_, z_.data(), dz_.data()));
  if (d.tau < 0.0) a = std::min(a, -tau_ / d.tau);
  if (d.kappa < 0.0) a = std::min(a, -kappa_ / d.kappa);
  return a;
}

void Solver::unscaled_iterate(ConicResult& result) const {
  result.x.resize(n_);
  result.s.resize(m_);
  result.z.resize(m_);
  for (int j = 0; j < n_; ++j) result.x[j] = h_.rho * h_.D[j] * x_[j] / tau_;
  for (int i = 0; i < m_; ++i) {
    result.s[i] = h_.rho * s_[i] / (h_.E[i] * tau_);
    result.z[i] = h_.E[i] * z_[i] / (h_.c * tau_);
  }
  result.primal_objective = pobj_;
  result.dual_objective = dobj_;
}

void Solver::log_line(int iteration, double step, double sigma) const {
  if (!settings_.log) return;
  char line[200];
  std::snprintf(line, sizeof line, "%4d %+.10e %+.10e %.2e %.2e %.2e %.2e %.2e %.2e %.3f %.3f", iteration, pobj_,
                dobj_, primal_residual_, dual_residual_, gap_, mu_, tau_, kappa_, step, sigma);
  settings_.log(line);
}

ConicResult Solver::run() {
  ConicResult result;
  start();
  double last_step = 0.0, last_sigma = 0.0;
  int stalls = 0;
  for (int iteration = 0;; ++iteration) {
    result.iterations = iteration;
    residuals();
    log_line(iteration, last_step, last_sigma);
    if (converged(result) || certificate(result)) return result;
    result.status = ConicStatus::NumericalError;
    keep_if_best();
    if (!std::isfinite(mu_) || !std::isfinite(rg_)) break;
    if (iteration >= settings_.iteration_limit) {
      result.status = ConicStatus::IterationLimit;
      break;
    }
    if (std::chrono::duration<double>(Clock::now() - started_).count() >= settings_.time_limit) {
      result.status = ConicStatus::TimeLimit;
      break;
    }
    if (settings_.stop && settings_.stop()) {
      result.status = ConicStatus::Interrupted;
      break;
    }
    if (!w_.update(s_.data(), z_.data())) break;
    if (!kkt_.factor(w_, expired_)) {
      if (kkt_.expired()) result.status = ConicStatus::TimeLimit;
      break;
    }
    kkt_.set_accuracy(std::clamp(kAccuracyPerMu * mu_, 1e-13, 1e-9));
    if (!kkt_.solve(minus_q_.data(), h_.b.data(), x1_.data(), z1_.data(), extra1_.data())) break;
    // The gap row's coefficient of dtau once dx, dz are written in it,
    // (q + 2 P x / tau)'x1 + b'z1 - x'Px / tau^2 - kappa / tau, is by
    // K's rows -(x1 - x/tau)'P(x1 - x/tau) - |W z1|^2 - kappa / tau: the
    // second form keeps its sign where the first's terms cancel.
    for (int j = 0; j < n_; ++j) work_n_[j] = x1_[j] - x_[j] / tau_;
    symmetric_multiply(h_.P, work_n_.data(), rx_.data());
    w_.apply(z1_.data(), work_m_.data());
    tau_coefficient_ = -dot(work_n_, rx_) - dot(work_m_, work_m_) - kappa_ / tau_;
    if (!(tau_coefficient_ < 0.0)) break;

    // Predictor: the affine direction to the residuals' and the gap's zero.
    const std::vector<double>& lambda = w_.lambda();
    for (int j = 0; j < n_; ++j) rx_[j] = -rd_[j];
    for (int i = 0; i < m_; ++i) rz_[i] = -rp_[i];
    rt_ = -rg_;
    cone_product(cones_, lambda.data(), lambda.data(), rc_.data());
    for (double& v : rc_) v = -v;
    rk_ = -tau_ * kappa_;
    Direction affine;
    if (!direction(affine)) break;
    double affine_step = std::min(1.0, step(affine));
    double sigma = std::pow(1.0 - affine_step, 3);
    dz_aff_.swap(dz_);
    ds_aff_.swap(ds_);

    // Corrector: a share sigma of the centre, and the second-order term of
    // the complementarity rows.
    double keep = 1.0 - sigma;
    for (int j = 0; j < n_; ++j) rx_[j] = -keep * rd_[j];
    for (int i = 0; i < m_; ++i) rz_[i] = -keep * rp_[i];
    rt_ = -keep * rg_;
    w_.apply_inverse(ds_aff_.data(), work_m_.data());
    w_.apply(dz_aff_.data(), work_m2_.data());
    cone_product(cones_, work_m_.data(), work_m2_.data(), u_.data());
    cone_product(cones_, lambda.data(), lambda.data(), rc_.data());
    for (int i = 0; i < m_; ++i) rc_[i] = -rc_[i] - u_[i];
    add_identity(cones_, sigma * mu_, rc_.data());
    rk_ = -tau_ * kappa_ - affine.tau * affine.kappa + sigma * mu_;
    Direction combined;
    if (!direction(combined)) break;
    double a = std::min(1.0, kStepShare * step(combined));
    if (!(a > kStallStep)) {
      if (++stalls >= kStallMost) break;
    } else {
      stalls = 0;
    }
    for (int j = 0; j < n_; ++j) x_[j] += a * dx_[j];
    for (int i = 0; i < m_; ++i) {
      s_[i] += a * ds_[i];
      z_[i] += a * dz_[i];
    }
    tau_ += a * combined.tau;
    kappa_ += a * combined.kappa;
    last_step = a;
    last_sigma = sigma;
  }
  bool no_further = result.status == ConicStatus::NumericalError || result.status == ConicStatus::IterationLimit;
  if (no_further && best_reduced_ <= 1.0) result.status = ConicStatus::AlmostSolved;
  restore_best();
  unscaled_iterate(result);
  return result;
}

}  // namespace

std::string problem_fault(const ConicProblem& p) {
  int n = p.n(), m = p.m();
  if (!sound_columns(p.A)) return "A's columns are not sound";
  bool empty_p = p.P.cols == 0 && p.P.start.size() <= 1;
  if (!empty_p && (p.P.rows != n || p.P.cols != n || !sound_columns(p.P))) return "P is not n x n or not sound";
  if (static_cast<int>(p.q.size()) != n || !all_finite(p.q)) return "q has not n finite entries";
  if (static_cast<int>(p.b.size()) != m || !all_finite(p.b)) return "b has not m finite entries";
  long rows = static_cast<long>(p.zero) + p.nonneg;
  for (int k : p.soc) {
    if (k < 1) return "a second-order cone has no rows";
    rows += k;
  }
  if (p.zero < 0 || p.nonneg < 0 || rows != m) return "the cones' rows are not A's";
  return "";
}

ConicResult solve_conic(const ConicProblem& p, const ConicSettings& settings) {
  Clock::time_point started = Clock::now();
  ConicResult result;
  if (!problem_fault(p).empty()) {
    result.status = ConicStatus::NumericalError;
  } else if (p.n() == 0 && p.m() == 0) {
    result.status = ConicStatus::Solved;
    result.primal_objective = result.dual_objective = 0.0;
  } else {
    result = Solver(p, settings, started).run();
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return result;
}

}  // namespace pelmora::conic
