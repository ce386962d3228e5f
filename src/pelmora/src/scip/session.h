// SCIP, the library's second way to solve models with quadratic parts and
// integers or quadratic constraints (the first is the cutting-plane loop on
// HiGHS, solve/outer_loop.h; scip/routing.h chooses between them). How the
// pieces of this folder fit:
//
//   api.h, library.*   the declarations of the SCIP functions used, and
//                      libscip loaded (dlopen) at the first solve needing it
//   session.*          one SCIP instance per solve (ScipSession): the SCIP*,
//                      the checked calls, the log relay (message handler)
//                      and the interrupt polling (event handler); plugins of
//                      the library's own are included through it, before
//                      the model is handed over (include_plugins)
//   console_streams.*  what SCIP's LP solver writes to the standard streams
//                      on a solve's thread, into that solve's log
//   scaling.*          the units in which the model is handed over
//   centring.*         the objective's squares of single columns centred
//   handover.*         the model stated in SCIP: variables (the variable
//                      map, ScipModel), rows, quadratic parts, SOS,
//                      indicators, semi-continuous switches
//   parameters.*       the library's parameters and limits as SCIP's
//   starts.*           MIP starts and the loop's best point as solutions
//   results.*          status, solution, bound, pool and counts read back
//   polish.*           SCIP's best point made exact for its integer values
//   own_columns.*      a point raised onto a quadratic constraint by a
//                      column of its own (s of x'Wx <= s z)
//   callbacks.*,       the user's callback: a constraint handler (MIPSOL,
//   callback_*.cpp     lazy rows, MIPNODE, cuts), an event handler (stored
//                      solutions, MIP, POLLING), a heuristic (solutions given)
//   pool_search.*      the pool: one point per assignment, PoolSearchMode 1
//                      and 2 by further runs that exclude assignments
//   solve.*            the whole: hierarchy of objectives, log lines
//   routing.*          which models go to SCIP first, and when the loop's
//                      answer hands over to SCIP
//
// Everything runs on the solve's own thread: SCIP's callbacks (messages,
// events, the plugins) come on it, and so the callbacks to the user and the
// log lines go through the library's solve::Session as those of HiGHS do.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "scip/api.h"
#include "scip/console_streams.h"
#include "scip/nlp_after_fork.h"
#include "solve/memory_watch.h"
#include "solve/session.h"

namespace pelmora::scip {

// A call of SCIP's that failed (an LP error, numerical trouble, ...): the
// model may still be solved the other way (solve/optimize.cpp).
class ScipFailure : public Failure {
 public:
  using Failure::Failure;
};

class ScipSession {
 public:
  // Creates the SCIP instance (loading libscip if needed), with SCIP's
  // default plugins, the log relay and the interrupt polling. `host` is the
  // solve's session: its log, callback, terminate and Ctrl-C.
  // With `nlp_only`, of SCIP's plugins only what an NLP solve needs (the
  // expressions it states and Ipopt's interface), which make in a fraction
  // of the time of all of them.
  explicit ScipSession(solve::Session& host, bool nlp_only = false);
  ~ScipSession();
  ScipSession(const ScipSession&) = delete;
  ScipSession& operator=(const ScipSession&) = delete;

  const Functions& api;
  solve::Session& host;
  Scip* get() const { return scip_; }

  // Fails (ScipFailure, PMR_ERROR_INTERNAL, naming the call) unless `code`
  // is SCIP's success; a failure raised in one of SCIP's callbacks comes
  // first, as it was raised.
  void check(Retcode code, const char* call);

  // Plugins of the library's own (constraint handlers, event handlers) are
  // included before the model is handed over; `include` runs then, with this
  // session.
  using Plugin = std::function<void(ScipSession&)>;
  void add_plugin(Plugin include) { plugins_.push_back(std::move(include)); }
  void include_plugins();

  // Why the solve was stopped from the library's side (none: SCIP's own status).
  solve::StopReason stop_reason() const { return stop_; }
  // Asks SCIP to stop at its next chance, for `why` (the first reason stands).
  void interrupt(solve::StopReason why);

  // A failure raised inside one of SCIP's callbacks: kept, SCIP interrupted,
  // and raised by check() once SCIP has returned.
  void keep_failure(const Failure& failure);

  // IterationLimit (what is left of it): SCIP is stopped once its LP
  // iterations reach it.
  void set_iteration_limit(double limit) { iteration_limit_ = limit; }

  // Whether SCIP was stopped because its bound stayed infinite (its
  // relaxation unbounded along columns without bounds) after many nodes.
  bool gave_up() const { return gave_up_; }

  // Watches SCIP's bound where the cutting-plane loop can solve the model
  // instead, or handed it over: stalled() tells that it stayed where it was
  // (or crept, closing hardly any of its gap) over many nodes
  // (LP troubles on an ill-conditioned epigraph leave nodes at their
  // parent's bound, and SCIP's search then never closes its gap). A run
  // stopped so after a hand-over ends SUBOPTIMAL with its best point.
  void watch_stall(bool on) { watch_stall_ = on; }
  bool stalled() const { return stalled_; }

  // Sends one of SCIP's log lines to the library's log.
  void log_line(const std::string& line);
  // A solve outside SCIP's search (Ipopt's, scip/interior_point.h) raises
  // no event: at each of its log lines (which reach the library's log only
  // where `relay` is set) `stop` is asked whether to stop, and the solve is
  // interrupted for host's stop reason where it says so.
  void poll_at_log_lines(bool relay, std::function<bool()> stop) {
    log_stop_ = std::move(stop);
    relay_log_ = relay;
  }
  // Asks terminate, Ctrl-C and the soft memory limit whether to stop
  // (called from SCIP's events on the solve's thread).
  void poll();

 private:
  void release();
  void include_log();
  void include_polling();
  bool bound_stalled();

  RunUnderWay under_way_;  // first: counted from before SCIP is created
  Scip* scip_ = nullptr;
  MessageHandler* messages_ = nullptr;
  ConsoleCapture console_{*this};
  solve::MemoryWatch memory_;
  std::vector<Plugin> plugins_;
  double iteration_limit_ = 1e100;
  bool gave_up_ = false;
  bool watch_stall_ = false, stalled_ = false;
  bool relay_log_ = true;
  std::function<bool()> log_stop_;
  double stall_bound_ = NAN;   // SCIP's bound when it last moved
  Longint stall_since_ = 0;    // the node count then
  solve::StopReason stop_ = solve::StopReason::None;
  bool failed_ = false;
  Failure failure_{0, ""};
};

}  // namespace pelmora::scip
