#include "qp/rows_beside.h"

#include <cxxabi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/highs_options.h"
#include "solve/run_aside.h"
#include "solve/session.h"
#include "solve/violation_form.h"

namespace pelmora::solve {
namespace {

// QPs of at least this many columns and rows together are checked beside
// their solvers: below it the phase one in the solve's own budgets (qp/choice.h)
// costs fractions of a second, where a thread for it would cost more.
constexpr double kLargeQp = 10000;
// How often a wait for the check asks whether to stop, in seconds.
constexpr double kWaitInterval = 0.01;

using Clock = std::chrono::steady_clock;

}  // namespace

struct RowsBeside::Shared {
  LinearForm rows;
  double primal_tolerance = 0.0, dual_tolerance = 0.0;
  Clock::time_point deadline;
  std::atomic<bool> cancel{false}, no_point{false};
  std::mutex lock;
  std::condition_variable ended_signal;
  bool ended = false;  // under lock, as are the results below once it is set
  Found found = Found::Nothing;
  std::vector<double> multipliers, point;
  double iterations = 0.0;
  int barrier_iterations = 0;

  double seconds_left() const { return std::chrono::duration<double>(deadline - Clock::now()).count(); }
  void run();
  // How a run solves: a phase one's interior point method, without or with
  // crossover, or the dual simplex method without presolve.
  enum class How { Interior, InteriorToVertex, DualSimplex };
  // One run of `form` on a new instance, `read` given it and its status
  // once it ended by itself; whether `read` found an answer.
  template <class Read>
  bool run_once(const LinearForm& form, How how, Read&& read);
  void finish(Found what, std::vector<double> values);
};

namespace {

// The check's HiGHS runs give way once it is told to end.
extern "C" void beside_event(int type, const char*, const HighsCallbackDataOut*, HighsCallbackDataIn* in,
                             void* data) {
  if (!in || (type != kHighsCallbackSimplexInterrupt && type != kHighsCallbackIpmInterrupt)) return;
  in->user_interrupt = static_cast<std::atomic<bool>*>(data)->load() ? 1 : 0;
}

}  // namespace

template <class Read>
bool RowsBeside::Shared::run_once(const LinearForm& form, How how, Read&& read) {
  double left = seconds_left();
  if (cancel.load() || left <= 0.0) return false;
  HighsInstance highs;
  highs.set_bool("output_flag", false);
  highs.set_int("threads", 1);
  pass_form(form, highs);
  highs.set_double("time_limit", std::max(0.0, seconds_left()));
  highs.set_double("primal_feasibility_tolerance", primal_tolerance);
  highs.set_double("dual_feasibility_tolerance", dual_tolerance);
  if (how != How::DualSimplex) {
    highs.set_string("presolve", "on");
    set_method(2, highs);
    highs.set_string("run_crossover", how == How::InteriorToVertex ? "on" : "off");
    highs.set_int("ipm_iteration_limit", kPhaseOneIterations);
  } else {
    highs.set_string("presolve", "off");
    set_method(1, highs);
  }
  highs.check(Highs_setCallback(highs.get(), beside_event, &cancel), "Highs_setCallback");
  for (int type : {kHighsCallbackSimplexInterrupt, kHighsCallbackIpmInterrupt})
    highs.check(Highs_startCallback(highs.get(), type), "Highs_startCallback");
  highs.as_run([](void* h) { return Highs_run(h); });
  add_iteration_counts(highs.get(), iterations, barrier_iterations);
  int status = Highs_getModelStatus(highs.get());
  bool answered = !cancel.load() && read(highs, status);
  Highs_setCallback(highs.get(), nullptr, nullptr);
  return answered;
}

void RowsBeside::Shared::finish(Found what, std::vector<double> values) {
  {
    std::lock_guard<std::mutex> g(lock);
    found = what;
    (what == Found::NoPoint ? multipliers : point) = std::move(values);
    ended = true;
  }
  if (what == Found::NoPoint) no_point = true;
  ended_signal.notify_all();
}

void RowsBeside::Shared::run() {
  std::vector<double> values;
  Found what = Found::Nothing;
  // Multipliers that prove `rows` infeasible, or a point that keeps them.
  auto proof = [&](std::vector<double>& y) {
    double by = 0.0;
    if (!check_farkas(rows, y, by)) return false;
    values = std::move(y);
    what = Found::NoPoint;
    return true;
  };
  auto keeps = [&](std::vector<double>& x) {
    if (!keeps_model(rows, x, primal_tolerance, 0.0)) return false;
    values = std::move(x);
    what = Found::Point;
    return true;
  };
  try {
    // As the proofs of solve/settle.h find them: a phase one, then (where
    // its interior point method stalled) the rows by the dual simplex
    // method. The phase one's interior point alone most often serves, its
    // multipliers and point checked as any (in a third to a half of the
    // time with crossover, 34 s where that took over 60 on 90,000 columns).
    LinearForm violations = violation_form(rows);
    auto phase_one = [&](HighsInstance& h, int status) {
      std::vector<double> y, x;
      if (status != kHighsModelStatusOptimal) return false;
      return (violation_multipliers(h, rows, y) && proof(y)) || (violation_point(h, rows, x) && keeps(x));
    };
    bool answered = run_once(violations, How::Interior, phase_one) ||
                    run_once(violations, How::InteriorToVertex, phase_one);
    if (!answered)
      run_once(rows, How::DualSimplex, [&](HighsInstance& h, int status) {
        std::vector<double> y, x(rows.num_col() + 1);
        if (status == kHighsModelStatusInfeasible) return highs_farkas(h, rows, y, true) && proof(y);
        if (status != kHighsModelStatusOptimal ||
            Highs_getSolution(h.get(), x.data(), nullptr, nullptr, nullptr) == kHighsStatusError)
          return false;
        x.resize(rows.num_col());
        return keeps(x);
      });
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (...) {
    what = Found::Nothing;  // a failure of HiGHS's leaves the proofs to the solve
  }
  finish(what, std::move(values));
}

bool RowsBeside::large(const LinearForm& f) { return f.num_col() + f.num_row() >= kLargeQp; }

bool RowsBeside::suits(const LinearForm& f, int threads, double iteration_limit) {
  return threads != 1 && iteration_limit >= 1e100 && large(f);
}

RowsBeside::RowsBeside(Session& session, const LinearForm& f, double seconds, double primal_tolerance,
                       double dual_tolerance)
    : shared_(std::make_shared<Shared>()), session_(session), gave_way_before_(nullptr) {
  Shared& s = *shared_;
  s.rows = rows_form(f);
  s.primal_tolerance = primal_tolerance;
  s.dual_tolerance = dual_tolerance;
  s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(std::min(seconds, 1e9)));
  try {
    std::thread([shared = shared_] { shared->run(); }).detach();
  } catch (const std::system_error&) {
    s.finish(Found::Nothing, {});  // no thread to be had: the solve proves as it would without
  }
  gave_way_before_ = session_.give_way_when(&s.no_point);
  session_.rows_beside = this;
}

RowsBeside::~RowsBeside() {
  shared_->cancel = true;
  session_.rows_beside = nullptr;
  session_.give_way_when(gave_way_before_);
}

RowsBeside::Found RowsBeside::found() const {
  std::lock_guard<std::mutex> g(shared_->lock);
  return shared_->found;
}

bool RowsBeside::ended() const {
  std::lock_guard<std::mutex> g(shared_->lock);
  return shared_->ended;
}

RowsBeside::Found RowsBeside::wait(double seconds, const std::function<bool()>& stop) {
  Shared& s = *shared_;
  Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(std::min(seconds, 1e9)));
  std::unique_lock<std::mutex> g(s.lock);
  while (!s.ended && Clock::now() < until) {
    s.ended_signal.wait_for(g, std::chrono::duration<double>(kWaitInterval), [&] { return s.ended; });
    if (s.ended) break;
    g.unlock();
    bool stopping = stop();
    g.lock();
    if (stopping) break;
  }
  return s.found;
}

bool RowsBeside::checks(const LinearForm& f) const {
  const LinearForm& rows = shared_->rows;
  return f.num_col() == rows.num_col() && f.num_row() == rows.num_row() && f.index.size() == rows.index.size();
}

const std::vector<double>& RowsBeside::multipliers() const { return shared_->multipliers; }
const std::vector<double>& RowsBeside::point() const { return shared_->point; }
double RowsBeside::iterations() const { return shared_->iterations; }
int RowsBeside::barrier_iterations() const { return shared_->barrier_iterations; }

int rows_beside_end(Session& s, RowsBeside& rows, LevelOutcome& out, int status) {
  if (!rows.ended()) return status;
  s.iterations += rows.iterations();
  s.barrier_iterations += rows.barrier_iterations();
  if (rows.found() != RowsBeside::Found::NoPoint || is_finished_status(status)) return status;
  s.message("The rows and bounds alone admit no point: the QP is infeasible\n");
  s.farkas = rows.multipliers();
  s.highs.check(Highs_clearSolver(s.highs.get()), "Highs_clearSolver");
  out.apart.reset();
  return kHighsModelStatusInfeasible;
}

}  // namespace pelmora::solve
