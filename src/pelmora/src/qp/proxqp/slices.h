// The run of a ProxQP solver object in slices (qp/proxqp/proxqp_solve.h),
// for both back ends; included by the *_backend.cpp files only.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>

#include <functional>
#include <memory>
#include <utility>

#include <proxsuite/proxqp/status.hpp>

#include "qp/pace.h"
#include "qp/proxqp/proxqp_solve.h"
#include "qp/step_beside.h"
#include "qp/work_deadline.h"

namespace pelmora::solve::proxqp_slices {

// The outer iterations of the next slice double after a slice shorter than
// kShortSlice and halve after one longer than kLongSlice (not below one), so
// that slices last up to about 0.3 seconds where an outer iteration takes
// less. Each slice begins its inner schedule anew, which costs iterations
// where an outer iteration is long: slices are kept no shorter.
constexpr double kShortSlice = 0.15, kLongSlice = 1.0;
// ProxQP has no time limit, and an outer iteration of its dense back end
// took 30 s on a QP of 3000 columns (each change of its active set updates
// a dense factor): a slice foreseen to end more than kOverrun past the
// budget is cut to the inner iterations that fit (at the pace of the slice
// before), or not begun where none fits. The first slice, ProxQP's setting
// out, is foreseen by the caller; where it would take more than
// kNearShare of the budget, it makes a single inner iteration. Where the
// caller foresees nothing (the sparse back end), the first slice makes at
// most kFirstInner inner iterations, which tell the pace: a first slice of
// 120 took 15 s on a QP of 2,172 columns.
constexpr double kOverrun = 0.5, kNearShare = 0.25, kFirstInner = 10;
// Each slice runs beside the solve (qp/step_beside.h), which asks the
// budget and the stop this often meanwhile: an outer iteration cannot be
// cut, and one took seconds on a loaded machine (the first slice, ProxQP's
// setting out, 4.5 s on a sparse QP of 6000 columns).
constexpr double kStopInterval = 0.01;

struct Left {
  QpAnswer::End end;
};

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// When a run began, by the clock (its budget) and by the process's work
// (its hand-over deadline).
struct RunStart {
  Clock::time_point clock = Clock::now();
  double work = process_work_seconds();
};

// The seconds a run has gone for its hand-over deadline: the clock's, but
// no more than the process's work since it began. The run's slices go on
// a thread of their own (its seconds cannot be read while it runs); where
// the process shares a processor with other work, the clock runs on while
// that thread waits (the first slice of a sparse QP of 10,000 columns took
// 26 s by the clock on a processor shared with three busy processes, and
// was cut by a deadline foreseen for a whole processor).
inline double run_seconds(const RunStart& start) {
  return std::min(seconds_since(start.clock), process_work_seconds() - start.work);
}

// What the solve asks while a step runs beside it: the budget (its seconds
// counted from `start`, when the run began), the stop and the hand-over
// deadline; throws Left.
inline std::function<void()> watcher(const QpBudget& budget, RunStart start) {
  return [&budget, start] {
    if (seconds_since(start.clock) >= budget.seconds) throw Left{QpAnswer::End::TimeLimit};
    if (budget.stop && budget.stop()) throw Left{QpAnswer::End::Stopped};
    if (budget.hand_over_when_stalled && run_seconds(start) >= budget.hand_over_after)
      throw Left{QpAnswer::End::Stalled};
  };
}

// ProxQP's setup (`init`: the object takes in its matrices, equilibrates
// them and orders its KKT system, seconds on a large QP) beside the solve,
// as a slice is; `init` holds what it reads (by value or shared_ptr). False
// where it was left to end on its own: `end` tells why.
inline bool init_beside(std::function<void()> init, const QpBudget& budget, const RunStart& start,
                        QpAnswer::End& end) {
  try {
    step_beside([init = std::move(init)] {
      init();
      return true;
    }, watcher(budget, start), kStopInterval);
  } catch (const Left& stopped) {
    end = stopped.end;
    return false;
  }
  return true;
}

// Runs `qp_object` (initialised, its settings set) to its end, its budget
// (counted from `start`) or a stop; its results hold the last slice's
// answer, unless `left` is set: the slice under way was left to end on its
// own (holding the object), and nothing of it may be read. `setting_out`:
// the seconds foreseen for its first inner iteration (0: not foreseen).
template <class Qp>
QpAnswer::End run(const std::shared_ptr<Qp>& qp_object, const QpBudget& budget, const RunStart& start,
                  double& iterations, bool& left, double setting_out = 0.0) {
  Qp& qp = *qp_object;
  using proxsuite::proxqp::InitialGuessStatus;
  using proxsuite::proxqp::QPSolverOutput;
  const double inner_cap = static_cast<double>(qp.settings.max_iter_in);
  double outer = 0.0, per_slice = 1.0;
  // The pace of the slices (the setup apart) in the processor seconds of
  // the threads that ran them, not by the clock: on a processor shared with
  // three busy processes ProxQP's inner iterations on a sparse QP of 10,000
  // columns took over 2 s by the clock for under a second of work, and it
  // handed over to PIQP, which takes twice its work there.
  RunPace pace(budget.slow_iteration);
  double work = 0.0;
  auto slice_work = std::make_shared<double>(0.0);  // written by the slice's thread, read once it was joined
  if (seconds_since(start.clock) + setting_out > budget.seconds + kOverrun) return QpAnswer::End::TimeLimit;
  if (setting_out > kNearShare * budget.seconds) qp.settings.max_iter_in = 1;
  else if (setting_out == 0.0) qp.settings.max_iter_in = static_cast<long>(std::min(inner_cap, kFirstInner));
  for (;;) {
    qp.settings.max_iter = static_cast<long>(std::max(1.0, std::min(per_slice, budget.outer_iterations - outer)));
    Clock::time_point begin = Clock::now();
    try {
      step_beside([qp_object, slice_work] {
        double began = thread_work_seconds();
        qp_object->solve();
        *slice_work = thread_work_seconds() - began;
        return true;
      }, watcher(budget, start), kStopInterval);
    } catch (const Left& stopped) {
      left = true;
      return stopped.end;
    }
    double took = seconds_since(begin);
    work += *slice_work;
    double inner = static_cast<double>(qp.results.info.iter);
    iterations += inner;
    outer += static_cast<double>(qp.results.info.iter_ext);
    switch (qp.results.info.status) {
      case QPSolverOutput::PROXQP_SOLVED:
        if (!qp.results.x.allFinite() || !qp.results.y.allFinite() || !qp.results.z.allFinite())
          return QpAnswer::End::Failed;
        return QpAnswer::End::Solved;
      case QPSolverOutput::PROXQP_MAX_ITER_REACHED:
        break;
      default:  // "infeasible" or "unbounded", without a proof
        return QpAnswer::End::Failed;
    }
    if (outer >= budget.outer_iterations) return QpAnswer::End::Failed;
    double left = budget.seconds - seconds_since(start.clock);
    if (left <= 0.0) return QpAnswer::End::TimeLimit;
    if (iterations >= budget.iterations) return QpAnswer::End::IterationLimit;
    if (budget.stop && budget.stop()) return QpAnswer::End::Stopped;
    if (budget.hand_over_when_stalled &&
        (pace.stalls(work, iterations,
                     std::max(qp.results.info.pri_res, qp.results.info.dua_res), qp.settings.eps_abs) ||
         run_seconds(start) >= budget.hand_over_after))
      return QpAnswer::End::Stalled;
    qp.settings.initial_guess = InitialGuessStatus::WARM_START_WITH_PREVIOUS_RESULT;
    if (took < kShortSlice) per_slice *= 2.0;
    else if (took > kLongSlice) per_slice = std::max(1.0, 0.5 * per_slice);
    // The next slice at this one's pace per inner iteration.
    double fits = std::floor((left + kOverrun) / (took / std::max(1.0, inner)));
    double per_outer = inner / std::max(1.0, static_cast<double>(qp.results.info.iter_ext));
    if (fits < 1.0) return QpAnswer::End::TimeLimit;
    qp.settings.max_iter_in = static_cast<long>(std::min(inner_cap, std::max(1.0, fits)));
    if (per_slice * per_outer > fits) per_slice = std::max(1.0, std::floor(fits / per_outer));
  }
}

// The settings every run of either back end takes.
template <class Settings>
void set_tolerances(Settings& settings, double tolerance) {
  settings.eps_abs = tolerance;
  settings.eps_rel = tolerance;
  settings.check_duality_gap = true;
  settings.eps_duality_gap_abs = tolerance;
  settings.eps_duality_gap_rel = tolerance;
  settings.verbose = false;
}

}  // namespace pelmora::solve::proxqp_slices
