// A PIQP solver that asks the budget and the stop once an iteration and
// before each factorisation of its KKT system, and its run to an answer in
// HiGHS's terms (qp/piqp/piqp_solve.h); included by the *_backend.cpp files
// only.
//
// PIQP takes its preconditioner as a type of the caller's choice and asks it,
// once an iteration, to unscale the dual residual: Watched wraps PIQP's own
// preconditioner there and throws Ended where the run is to end (the solver
// object is dropped then; PIQP holds nothing that outlives it). A
// factorisation cannot be interrupted and takes seconds on a large QP with
// dense blocks, minutes on some: WatchedKkt wraps PIQP's KKT solver, and a
// factorisation that would end more than kOverrun past the budget is not
// begun (each costs about as much as the last; the first is foretold from
// the size of its factor). One begun, and PIQP's setup, unless foreseen to
// take 10 ms at most, runs beside the run (qp/step_beside.h),
// which asks the budget and the stop meanwhile: where the foresight fell
// short or a stop came, the run ends and the factorisation is left to end
// on its own, holding the solver object until it does. Where the budget
// asks (hand_over_before), a run whose first factorisation is foreseen long
// hands over before it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <piqp/piqp.hpp>

#include "qp/piqp/piqp_solve.h"
#include "qp/proxqp/qp_parts.h"
#include "qp/step_beside.h"

namespace pelmora::solve::piqp_run {

// PIQP's cap of iterations (its own default): the QPs it solves take tens.
constexpr long kMostIterations = 250;
// The stop (a callback of the user's among its questions) is asked at most
// this often, in seconds; the budget at every iteration. A setup or a
// factorisation foreseen shorter runs on the run's own thread
// (step_here_or_beside): a worker thread for each (one an iteration) cost
// small QPs more than their factorisations.
constexpr double kStopInterval = 0.01;
// A factorisation is begun where it is foreseen to end at most this long
// past the budget.
constexpr double kOverrun = 0.5;
// A run that hands over where it stalls does so where each of its last
// kStalledIterations steps went less than kShortStep of the way the
// direction allowed (the larger of the primal and the dual step): on the
// QPs it solves, its steps go most of the way; on one it does not (a mostly
// linear QP whose columns reach 1e3) they went a hundredth of it, 250 times
// (30 ms each on 3,000 columns).
constexpr int kStalledIterations = 10;
constexpr double kShortStep = 0.1;
// Such a run is not begun where its iterations are slow: where
// kTypicalIterations factorisations, each as long as its first is foreseen,
// would take over kQuickRun seconds. On a mostly linear QP of 3,000 columns
// with random rows (a factorisation foreseen at 0.04 s) PIQP took 0.7 to 1 s
// and the proximal runs 0.55; on the standard test set's mostly linear QPs
// (foreseen at 0.003 s at most) PIQP took 0.01 to 0.4 s and those runs 0.1
// to 2 s, proving nothing on some.
constexpr double kTypicalIterations = 25, kQuickRun = 0.25;
// A run that hands over where it is slow (QpBudget::hand_over_when_slow) is
// judged from its kPaceJudgedAfter-th iteration on: it ends where the pace at
// which its distance from its tolerance (its largest relative residual, of
// the rows, the Lagrangian's gradient and the duality gap, over the
// tolerance) fell over the later half of its iterations, kept up, reaches
// the tolerance only past kMostIterations. On the standard test set PIQP
// solves the QPs in at most 64 iterations, at a pace that speeds up towards
// the end, but for LISWET1 to LISWET12 (54 to 198; no column scaled, so not
// judged); on QBEACONF and BOYD2, scaled, its residuals stayed within a
// factor of 10 from the 25th iteration on and its 250 iterations ended short
// of its tolerance (8.7 s on BOYD2), where on the QP in its own units it
// took 18 and 90.
constexpr long kPaceJudgedAfter = 40;
// Where the first factorisation is foreseen past kLongFirstFactorisation
// seconds and the run does not hand over before it, the run of the rows
// and bounds alone (QpBudget::no_point) goes before it, given the seconds of kTypicalIterations such factorisations:
// PIQP tells a QP without a point only after tens of its iterations, each
// as long, where the phase one proves it in about the time of an LP of the
// same rows (an infeasible QP of 20,000 columns whose first factorisation
// was foreseen past its time limit ended there without a proof, its LP
// infeasible in 4 to 17 s beside other work).
constexpr double kLongFirstFactorisation = 1.0;

struct Ended {
  QpAnswer::End end;
};

class Watch {
 public:
  explicit Watch(const QpBudget& budget) : budget_(budget), start_(Clock::now()), asked_(start_) {}
  // Throws Ended where the time is up or a stop was asked for.
  void check() {
    Clock::time_point now = Clock::now();
    if (seconds(start_, now) >= budget_.seconds) throw Ended{QpAnswer::End::TimeLimit};
    if (budget_.stop && seconds(asked_, now) >= kStopInterval) {
      asked_ = now;
      if (budget_.stop()) throw Ended{QpAnswer::End::Stopped};
    }
    if (budget_.no_point && budget_.no_point_while_running && !asked_no_point_ && seconds(start_, now) >= no_point_at_)
      ask_no_point(no_point_seconds_);
    if (progress_) {
      // Once an iteration, read after it.
      Progress p = progress_();
      if (p.iteration > iteration_) {
        iteration_ = p.iteration;
        short_steps_ = p.step < kShortStep ? short_steps_ + 1 : 0;
        if (budget_.hand_over_when_stalled && short_steps_ >= kStalledIterations) throw Ended{QpAnswer::End::Stalled};
        if (budget_.hand_over_when_slow && slow(p.distance)) throw Ended{QpAnswer::End::Stalled};
      }
    }
  }
  // Asks the budget's no_point now, given `given` seconds: throws Ended
  // where it answers; where it ran out of them, it is asked again later.
  void ask_no_point(double given) {
    if (!budget_.no_point || asked_no_point_) return;
    bool spent = false;
    if (budget_.no_point(given, spent)) throw Ended{QpAnswer::End::NoPoint};
    asked_no_point_ = !spent;
    no_point_at_ = seconds(start_, Clock::now()) + QpBudget::kNoPointGrowth * given;
    no_point_seconds_ = QpBudget::kNoPointGrowth * given;
  }
  // What an iteration of the run achieved: its number, its step (the larger
  // of the primal and the dual one) and its distance from the tolerance.
  struct Progress {
    long iteration;
    double step, distance;
  };
  // Where the budget asks a run that stalls or is slow to hand over:
  // `progress` tells the last iteration's (set once the solver has been set
  // up: it reads the solver's results).
  void judge_progress(std::function<Progress()> progress) {
    if (budget_.hand_over_when_stalled || budget_.hand_over_when_slow) progress_ = std::move(progress);
  }
  // Before a factorisation: check(), and ends the run where the
  // factorisation, as long as the last one (as `first_guess` before the
  // first), would end more than kOverrun past the budget.
  // Returns the seconds the factorisation is foreseen to take.
  double before_factorising(double first_guess) {
    check();
    double foreseen = factorised_ < 0.0 ? first_guess : factorised_;
    if (seconds(start_, Clock::now()) + foreseen > budget_.seconds + kOverrun)
      throw Ended{budget_.hand_over_when_short ? QpAnswer::End::PastLimit : QpAnswer::End::TimeLimit};
    factorising_ = Clock::now();
    return foreseen;
  }
  void after_factorising() { factorised_ = seconds(factorising_, Clock::now()); }

 private:
  using Clock = std::chrono::steady_clock;
  static double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  }
  // After each iteration, given its distance from the tolerance: whether the
  // run is slow (kPaceJudgedAfter).
  bool slow(double distance) {
    if (!std::isfinite(distance)) distance = INFINITY;
    closest_.push_back(closest_.empty() ? distance : std::min(closest_.back(), distance));
    long made = static_cast<long>(closest_.size());
    double now = closest_.back();
    if (made < kPaceJudgedAfter || now <= 1.0) return false;
    long from = made / 2;
    double then = closest_[static_cast<size_t>(from - 1)];
    if (!(then > now)) return true;  // no progress over the later half
    double rate = std::log(then / now) / static_cast<double>(made - from);  // of the distance's log, per iteration
    return static_cast<double>(made) + std::log(now) / rate > static_cast<double>(kMostIterations);
  }

  const QpBudget& budget_;
  Clock::time_point start_, asked_, factorising_;
  double factorised_ = -1.0;  // the last factorisation's seconds
  bool asked_no_point_ = false;
  std::function<Progress()> progress_;
  // When the budget's no_point is asked next, and the seconds it is given then.
  double no_point_at_ = QpBudget::kNoPointAfter, no_point_seconds_ = QpBudget::kNoPointAfter;
  long iteration_ = 0;
  int short_steps_ = 0;
  std::vector<double> closest_;  // the least distance from the tolerance after each iteration
};

// PIQP's preconditioner `Base`, which checks `watch` once an iteration.
template <class Base>
class Watched : public Base {
 public:
  Watch* watch = nullptr;
  template <typename Derived>
  auto unscale_dual_res(const Eigen::MatrixBase<Derived>& d_res) const {
    if (watch) watch->check();
    return Base::unscale_dual_res(d_res);
  }
};

// A KKT solver that may keep its last factor for the next system
// (qp/piqp/dense_tail_kkt.h): such an update is no factorisation, and the
// next one is foreseen from the last one made.
class KeepsFactor {
 public:
  virtual ~KeepsFactor() = default;
  virtual bool kept_factor() const = 0;  // by the last update
};

// PIQP's KKT solver (of a back end whose matrices are `Kind`) that asks
// `watch` before each factorisation and each solve, and during each
// factorisation, which runs beside; `owner` is the solver object that holds
// it (held by the factorisation while it runs).
template <int Kind>
class WatchedKkt : public piqp::KKTSolverBase<double, int, Kind> {
  using Base = piqp::KKTSolverBase<double, int, Kind>;
  using Data = std::conditional_t<Kind == piqp::PIQP_DENSE, piqp::dense::Data<double>, piqp::sparse::Data<double, int>>;
  using Vec = piqp::Vec<double>;

 public:
  WatchedKkt(std::unique_ptr<Base> kkt, Watch& watch, double first_guess, std::weak_ptr<void> owner)
      : kkt_(std::move(kkt)), watch_(watch), first_guess_(first_guess), owner_(std::move(owner)) {}
  std::unique_ptr<Base> clone() const override {
    return std::make_unique<WatchedKkt>(kkt_->clone(), watch_, first_guess_, owner_);
  }
  void update_data(const Data& data, int options) override { kkt_->update_data(data, options); }
  bool update_scalings_and_factor(const Data& data, const double& delta, const Vec& x_reg,
                                  const Vec& z_reg) override {
    double foreseen = watch_.before_factorising(first_guess_);
    // data, x_reg and z_reg are the solver object's, which the step holds;
    // delta is a local of PIQP's caller, which the step copies.
    Base* kkt = kkt_.get();
    double d = delta;
    bool factorised = step_here_or_beside(foreseen, [kkt, &data, d, &x_reg, &z_reg, owner = owner_.lock()] {
      return kkt->update_scalings_and_factor(data, d, x_reg, z_reg);
    }, [this] { watch_.check(); }, kStopInterval);
    factorising_ended();
    return factorised;
  }
  void solve(const Data& data, const Vec& rhs_x, const Vec& rhs_y, const Vec& rhs_z, Vec& lhs_x, Vec& lhs_y,
             Vec& lhs_z) override {
    watch_.check();
    kkt_->solve(data, rhs_x, rhs_y, rhs_z, lhs_x, lhs_y, lhs_z);
  }
  void eval_P_x(const Data& data, const double& alpha, const Vec& x, Vec& z) override {
    kkt_->eval_P_x(data, alpha, x, z);
  }
  void eval_A_xn_and_AT_xt(const Data& data, const double& alpha_n, const double& alpha_t, const Vec& xn,
                           const Vec& xt, Vec& zn, Vec& zt) override {
    kkt_->eval_A_xn_and_AT_xt(data, alpha_n, alpha_t, xn, xt, zn, zt);
  }
  void eval_G_xn_and_GT_xt(const Data& data, const double& alpha_n, const double& alpha_t, const Vec& xn,
                           const Vec& xt, Vec& zn, Vec& zt) override {
    kkt_->eval_G_xn_and_GT_xt(data, alpha_n, alpha_t, xn, xt, zn, zt);
  }
  void print_info() override { kkt_->print_info(); }

 private:
  void factorising_ended() {
    auto* keeps = dynamic_cast<const KeepsFactor*>(kkt_.get());
    if (!keeps || !keeps->kept_factor()) watch_.after_factorising();
  }

  std::unique_ptr<Base> kkt_;
  Watch& watch_;
  double first_guess_;
  std::weak_ptr<void> owner_;
};

// A protected member of `Owner` reached from outside: PIQP keeps its KKT
// solver and factor behind `protected`, with no accessor.
template <class Owner>
struct Inside : Owner {
  static auto kkt_solver_of() { return &Inside::kkt_solver; }
  static auto ldlt_of() { return &Inside::ldlt; }
};

// PIQP's solver `Solver` (set up on a Watched preconditioner) whose
// preconditioner and KKT solver check `watch`; held by a shared_ptr, which
// a factorisation left to end on its own takes over.
template <class Solver>
class WatchedSolver : public Solver, public std::enable_shared_from_this<WatchedSolver<Solver>> {
 public:
  void watch(Watch* w) { this->m_preconditioner.watch = w; }
  // After setup: the KKT solver wrapped, `first_guess` (given PIQP's, which
  // it may replace by another) the seconds its first factorisation is
  // foreseen to take; those seconds.
  template <class Guess>
  double watch_factorisations(Watch& w, Guess first_guess) {
    using System = std::remove_reference_t<decltype(this->m_kkt_system)>;
    auto& kkt = this->m_kkt_system.*Inside<System>::kkt_solver_of();
    if (!kkt) return 0.0;  // PIQP refused the QP: its solve says so
    constexpr int kind = std::is_same_v<decltype(this->m_data), piqp::dense::Data<double>> ? piqp::PIQP_DENSE
                                                                                             : piqp::PIQP_SPARSE;
    double guess = first_guess(kkt);
    kkt = std::make_unique<WatchedKkt<kind>>(std::move(kkt), w, guess,
                                             std::weak_ptr<void>(this->shared_from_this()));
    return guess;
  }
};

// Sets up `solver` by `setup` (given the solver's shared_ptr, it builds
// PIQP's inputs and returns the step of PIQP's setup, which holds them and
// runs beside unless foreseen to take `setup_seconds` under kStopInterval:
// its ordering and symbolic factorisation took seconds on a QP of 60,000
// columns), runs it to its end, its budget or a stop, and the
// answer as HiGHS takes it (`parts` are f's, as PIQP got it: sense * f
// minimised, bounds as a box).
// `first_guess`, given PIQP's KKT solver after setup (its unique_ptr, that
// it may set to another), foretells the seconds of its first factorisation.
template <class Solver, class Setup, class Guess>
QpAnswer run(Solver& solver, const LinearForm& f, const QpParts& parts, double tolerance, const QpBudget& budget,
             Setup setup, double setup_seconds, Guess first_guess) {
  QpAnswer answer;
  piqp::Settings<double>& settings = solver.settings();
  settings.eps_abs = settings.eps_duality_gap_abs = tolerance;
  settings.eps_rel = settings.eps_duality_gap_rel = tolerance;
  settings.max_iter = static_cast<long>(std::max(1.0, std::min<double>(kMostIterations, budget.iterations)));
  settings.verbose = false;
  Watch watch(budget);
  solver.watch(&watch);
  piqp::Status status;
  bool set_up = false;  // a setup left under way still writes the solver's results
  try {
    auto begin = std::chrono::steady_clock::now();
    step_here_or_beside(setup_seconds, setup(solver.shared_from_this()), [&watch] { watch.check(); }, kStopInterval);
    set_up = true;
    answer.factorisation = solver.watch_factorisations(watch, first_guess);
    answer.setting_out = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if ((budget.hand_over_before && budget.hand_over_before(answer.factorisation)) ||
        (budget.hand_over_when_stalled && answer.factorisation * kTypicalIterations > kQuickRun)) {
      answer.end = QpAnswer::End::Stalled;  // before its first iteration
      return answer;
    }
    if (budget.hand_over_when_short && answer.setting_out + answer.factorisation * kTypicalIterations > budget.seconds) {
      answer.end = QpAnswer::End::PastLimit;
      return answer;
    }
    if (answer.factorisation > kLongFirstFactorisation)
      watch.ask_no_point(std::max(QpBudget::kNoPointSeconds, kTypicalIterations * answer.factorisation));
    watch.judge_progress([&solver, tolerance] {
      const auto& info = solver.result().info;
      // PIQP's residuals keep its tolerance where absolute or relative ones
      // do (each tolerance is `tolerance`): the relative ones are the least.
      double distance = std::max({info.primal_res_rel, info.dual_res_rel, info.duality_gap_rel}) / tolerance;
      return Watch::Progress{static_cast<long>(info.iter), std::max(info.primal_step, info.dual_step), distance};
    });
    watch.check();  // the setting out may take a while on a large QP
    status = solver.solve();
  } catch (const Ended& ended) {
    answer.end = ended.end;
    if (set_up) answer.iterations = static_cast<double>(solver.result().info.iter);
    return answer;
  } catch (const std::exception&) {
    return answer;  // PIQP refuses what it cannot take: Failed
  }
  const auto& r = solver.result();
  answer.iterations = static_cast<double>(r.info.iter);
  if (status == piqp::Status::PIQP_MAX_ITER_REACHED && budget.iterations < kMostIterations) {
    answer.end = QpAnswer::End::IterationLimit;
    return answer;
  }
  if (status != piqp::Status::PIQP_SOLVED || !r.x.allFinite() || !r.y.allFinite() || !r.z_l.allFinite() ||
      !r.z_u.allFinite() || !r.z_bl.allFinite() || !r.z_bu.allFinite())
    return answer;  // "infeasible", "unbounded", numerics or its cap: Failed
  int n = parts.n;
  answer.end = QpAnswer::End::Solved;
  answer.x.resize(n);
  for (int j = 0; j < n; ++j)
    answer.x[j] = std::min(std::max(r.x[j], f.col_lower[j]), f.col_upper[j]);
  // PIQP's stationarity: Px + c + A'y + G'(z_u - z_l) + (z_bu - z_bl) = 0.
  Eigen::VectorXd z = r.z_u - r.z_l, box = r.z_bu - r.z_bl;
  highs_duals(f, parts, r.y.data(), z.data(), box.data(), answer);
  return answer;
}

}  // namespace pelmora::solve::piqp_run
