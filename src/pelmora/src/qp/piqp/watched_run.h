// A PIQP solver that asks the budget and the stop once an iteration, and its
// run to an answer in HiGHS's terms (qp/piqp/piqp_solve.h); included by
// the *_backend.cpp files only.
//
// PIQP takes its preconditioner as a type of the caller's choice and asks it,
// once an iteration, to unscale the dual residual: Watched wraps PIQP's own
// preconditioner there and throws Ended where the run is to end (the solver
// object is dropped then; PIQP holds nothing that outlives it).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include <piqp/piqp.hpp>

#include "qp/piqp/piqp_solve.h"
#include "qp/proxqp/qp_parts.h"

namespace pelmora::solve::piqp_run {

// PIQP's cap of iterations (its own default): the QPs it solves take tens.
constexpr long kMostIterations = 250;
// The stop (a callback of the user's among its questions) is asked at most
// this often, in seconds; the budget at every iteration.
constexpr double kStopInterval = 0.01;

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
    if (budget_.no_point && !asked_no_point_ && seconds(start_, now) >= QpBudget::kNoPointAfter) {
      asked_no_point_ = true;
      if (budget_.no_point()) throw Ended{QpAnswer::End::NoPoint};
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  static double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  }
  const QpBudget& budget_;
  Clock::time_point start_, asked_;
  bool asked_no_point_ = false;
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

// PIQP's solver `Solver` (set up on a Watched preconditioner) whose
// preconditioner checks `watch`.
template <class Solver>
class WatchedSolver : public Solver {
 public:
  void watch(Watch* w) { this->m_preconditioner.watch = w; }
};

// Sets up `solver` by `setup` (PIQP's setup, given the solver), runs it to
// its end, its budget or a stop, and the answer as HiGHS takes it (`parts`
// are f's, as PIQP got it: sense * f minimised, bounds as a box).
template <class Solver, class Setup>
QpAnswer run(Solver& solver, const LinearForm& f, const QpParts& parts, double tolerance, const QpBudget& budget,
             Setup setup) {
  QpAnswer answer;
  piqp::Settings<double>& settings = solver.settings();
  settings.eps_abs = settings.eps_duality_gap_abs = tolerance;
  settings.eps_rel = settings.eps_duality_gap_rel = tolerance;
  settings.max_iter = static_cast<long>(std::max(1.0, std::min<double>(kMostIterations, budget.iterations)));
  settings.verbose = false;
  Watch watch(budget);
  solver.watch(&watch);
  piqp::Status status;
  try {
    setup(solver);
    watch.check();  // the setting out may take a while on a large QP
    status = solver.solve();
  } catch (const Ended& ended) {
    answer.end = ended.end;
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
