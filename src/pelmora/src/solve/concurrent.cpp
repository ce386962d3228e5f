#include "solve/concurrent.h"

#include <cxxabi.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/fork_locks.h"
#include "solve/highs_c.h"
#include "solve/highs_instance.h"
#include "solve/lp_methods.h"
#include "solve/session.h"

namespace pelmora::solve {
namespace {

constexpr int kPrimal = 0, kDual = 1, kBarrier = 2;

// A status that answers the model (as opposed to a limit, a stop or a failure).
bool answers(int status) {
  switch (status) {
    case kHighsModelStatusOptimal:
    case kHighsModelStatusInfeasible:
    case kHighsModelStatusUnbounded:
    case kHighsModelStatusUnboundedOrInfeasible:
    case kHighsModelStatusModelEmpty:
    case kHighsModelStatusObjectiveBound:
    case kHighsModelStatusObjectiveTarget:
      return true;
    default:
      return false;
  }
}

struct Lane {
  int method = kDual;
  int status = kHighsModelStatusNotset;
  std::atomic<bool> give_way{false};
  std::vector<double> barrier_x;
};

// Lane 0 is the session's instance (the dual simplex), lane 1 the copy.
struct Race {
  bool first_wins = true;
  ForkRenewedMutex lock;
  int winner = -1;
  Lane lanes[2];

  void finished(int k, int status) {
    std::lock_guard<ForkRenewedMutex> g(lock);
    lanes[k].status = status;
    if (winner >= 0 || !answers(status) || (!first_wins && k != 0)) return;
    winner = k;
    lanes[1 - k].give_way = true;
  }
  // Once both have returned: without a winner, the copy's answer if it has one.
  int decided() const { return winner >= 0 ? winner : answers(lanes[1].status) ? 1 : 0; }
};

// The copy's events: its log serves only its own failure messages; it gives
// way when the race is decided, or stops with the solve.
struct CopyEvents {
  Session* session;
  HighsInstance* highs;
  std::atomic<bool>* give_way;
  ForkRenewedMutex log_lock;
};

extern "C" void copy_event(int type, const char* message, const HighsCallbackDataOut* out, HighsCallbackDataIn* in,
                           void* data) {
  CopyEvents* e = static_cast<CopyEvents*>(data);
  if (type == kHighsCallbackLogging) {
    std::lock_guard<ForkRenewedMutex> g(e->log_lock);
    e->highs->note_log(out ? out->log_type : 0, message ? message : "");
  } else if (in && (e->give_way->load() || e->session->stop_everything() ||
                     e->session->stop_reason() == StopReason::MemoryLimit)) {
    in->user_interrupt = 1;
  }
}

// The model the session's instance holds (a hierarchy level's rows and
// objective included), its basis where it has one, passed to `to`.
void copy_model(HighsInstance& from, HighsInstance& to) {
  void* h = from.get();
  int n = Highs_getNumCol(h), m = Highs_getNumRow(h), nz = Highs_getNumNz(h);
  int got_n = 0, got_m = 0, got_nz = 0, sense = 0;
  double offset = 0.0;
  std::vector<double> cost(n), lower(n), upper(n), row_lower(m), row_upper(m), value(std::max(nz, 1));
  std::vector<int> start(n + 1), index(std::max(nz, 1)), integrality(n);
  from.check(Highs_getLp(h, kHighsMatrixFormatColwise, &got_n, &got_m, &got_nz, &sense, &offset, cost.data(),
                         lower.data(), upper.data(), row_lower.data(), row_upper.data(), start.data(), index.data(),
                         value.data(), integrality.data()),
             "Highs_getLp");
  to.check(Highs_passLp(to.get(), n, m, nz, kHighsMatrixFormatColwise, sense, offset, cost.data(), lower.data(),
                        upper.data(), row_lower.data(), row_upper.data(), start.data(), index.data(), value.data()),
           "Highs_passLp");
  int validity = 0;
  if (Highs_getIntInfoValue(h, "basis_validity", &validity) != kHighsStatusOk ||
      validity != kHighsBasisValidityValid)
    return;
  std::vector<int> cols(n), rows(m);
  if (Highs_getBasis(h, cols.data(), rows.data()) == kHighsStatusOk) Highs_setBasis(to.get(), cols.data(), rows.data());
}

const char* method_name(int method) {
  return method == kPrimal ? "primal simplex" : method == kDual ? "dual simplex" : "barrier";
}

// The helper thread, joined on every way out (told to give way first when
// the solving thread leaves early, by a failure), and the session's instance
// giving way while the helper runs.
class Helper {
 public:
  Helper(Session& s, Race& race) : s_(s), race_(race) { s_.give_way_when(&race_.lanes[0].give_way); }
  ~Helper() {
    if (thread_.joinable()) {
      race_.lanes[1].give_way = true;
      thread_.join();
    }
    s_.give_way_when(nullptr);
  }
  template <class Body>
  void start(Body&& body) { thread_ = std::thread(std::forward<Body>(body)); }
  void join() { thread_.join(); }

 private:
  Session& s_;
  Race& race_;
  std::thread thread_;
};

}  // namespace

int race(Session& s, const CompiledModel& c, const ParamValues& p, const RunLimits& limits,
         const std::vector<int>& objectives, double seconds_left) {
  int method = p.get_int(P_Method);
  bool crossover = p.get_int(P_Crossover) != 0;
  std::vector<double> unused;
  auto run_here = [&] { return s.run(limits, objectives, false); };
  if (p.get_int(P_Threads) == 1) {
    s.concurrent_winner = kDual;
    return run_method(s.highs, kDual, crossover, run_here, unused);
  }
  Race race;
  race.first_wins = method == 3;
  race.lanes[1].method = method == 5 ? kPrimal : kBarrier;

  HighsInstance copy;  // outlives the helper thread (declared before it)
  set_log_options(copy);
  copy_model(s.highs, copy);
  set_run_options(p, c, seconds_left, copy);
  CopyEvents events{&s, &copy, &race.lanes[1].give_way, {}};
  copy.check(Highs_setCallback(copy.get(), copy_event, &events), "Highs_setCallback");
  for (int type : {kHighsCallbackLogging, kHighsCallbackSimplexInterrupt, kHighsCallbackIpmInterrupt})
    copy.check(Highs_startCallback(copy.get(), type), "Highs_startCallback");
  double copy_iterations = 0.0;
  int copy_barrier_iterations = 0;

  s.message(cat("Concurrent LP: ", method_name(kDual), " and ", method_name(race.lanes[1].method), "\n"));
  {
    Helper helper(s, race);
    helper.start([&] {
      Lane& lane = race.lanes[1];
      int status = kHighsModelStatusSolveError;
      try {
        auto run_copy = [&] {
          if (s.stop_everything()) return static_cast<int>(kHighsModelStatusInterrupt);
          copy.forget_log();
          Highs_zeroAllClocks(copy.get());
          copy.as_run([](void* h) { return Highs_run(h); });
          add_iteration_counts(copy.get(), copy_iterations, copy_barrier_iterations);
          return static_cast<int>(Highs_getModelStatus(copy.get()));
        };
        status = run_method(copy, lane.method, crossover, run_copy, lane.barrier_x);
      } catch (const abi::__forced_unwind&) {
        throw;
      } catch (...) {
        status = kHighsModelStatusSolveError;  // the other method may still answer
      }
      race.finished(1, status);
    });
    race.finished(0, run_method(s.highs, kDual, crossover, run_here, race.lanes[0].barrier_x));
    helper.join();
  }
  s.iterations += copy_iterations;
  s.barrier_iterations += copy_barrier_iterations;
  int winner = race.decided();
  Lane& won = race.lanes[winner];
  if (winner == 1) s.adopt(copy);
  s.concurrent_winner = won.method;
  s.barrier_x = std::move(won.barrier_x);
  s.message(cat("Concurrent LP: answer of the ", method_name(won.method), "\n"));
  return won.status;
}

}  // namespace pelmora::solve
