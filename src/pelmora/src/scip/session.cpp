#include "scip/session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/errors.h"
#include "scip/library.h"
#include "scip/nlp_threads.h"

namespace pelmora::scip {
namespace {

constexpr const char* kPolling = "pelmora_polling";

// The events at which the solve is asked whether to stop: often enough to
// stop within a node's LP rounds, and during presolve.
constexpr EventType kPolledEvents = kEventPresolveRound | kEventNodeSolved | kEventLpEvent | kEventSolFound;

// Nodes after which a bound that is still infinite ends the search: SCIP's
// relaxation is unbounded along columns without bounds in nonlinear
// constraints, and its branching does not bound it.
constexpr Longint kUnboundedNodes = 20000;

// Nodes over which a finite bound that moves by no more than kStallMove of
// its size is one that has stopped moving.
constexpr Longint kStalledNodes = 20000;
constexpr double kStallMove = 1e-6;
// So has one that closes less than this share of its gap over as many
// (a bound creeping up on an ill-conditioned epigraph).
constexpr double kStallShare = 0.01;

// The stages in which SCIP tells its LP iterations.
bool counts_iterations(int stage) {
  return stage == kStagePresolving || stage == kStagePresolved || stage == kStageSolving || stage == kStageSolved;
}

ScipSession* session_of_messages(MessageHandler* handler, const Functions& api) {
  return static_cast<ScipSession*>(api.SCIPmessagehdlrGetData(handler));
}

// SCIP's log text, buffered by SCIP up to each newline.
void relay_message(MessageHandler* handler, std::FILE*, const char* message) {
  if (!message) return;
  const Functions& api = functions();
  if (ScipSession* s = session_of_messages(handler, api)) s->log_line(message);
}

Retcode free_messages(MessageHandler*) { return kOkay; }

Retcode polling_init(Scip* scip, EventHandler* handler) {
  const Functions& api = functions();
  return api.SCIPcatchEvent(scip, kPolledEvents, handler, nullptr, nullptr);
}

Retcode polling_exit(Scip* scip, EventHandler* handler) {
  const Functions& api = functions();
  return api.SCIPdropEvent(scip, kPolledEvents, handler, nullptr, -1);
}

Retcode polling_exec(Scip*, EventHandler* handler, Event*, EventData*) {
  const Functions& api = functions();
  auto* s = static_cast<ScipSession*>(api.SCIPeventhdlrGetData(handler));
  s->poll();
  return kOkay;
}

}  // namespace

ScipSession::ScipSession(solve::Session& h, bool nlp_only)
    : api(functions()), host(h), memory_(h.model.env().params) {
  check(api.SCIPcreate(&scip_), "SCIPcreate");
  try {
    include_log();
    if (nlp_only) {
      for (auto include : {api.SCIPincludeExprhdlrVar, api.SCIPincludeExprhdlrVaridx, api.SCIPincludeExprhdlrValue,
                           api.SCIPincludeExprhdlrSum, api.SCIPincludeExprhdlrProduct, api.SCIPincludeExprhdlrPow,
                           api.SCIPincludeNlpSolverIpopt})
        check(include(scip_), "SCIPinclude (an NLP plugin)");
      check(api.SCIPsetBoolParam(scip_, "misc/catchctrlc", kFalse), "SCIPsetBoolParam");
      return;
    }
    check(api.SCIPincludeDefaultPlugins(scip_), "SCIPincludeDefaultPlugins");
    include_polling();
    // SCIP's own SIGINT handler stays out: Ctrl-C is the library's.
    check(api.SCIPsetBoolParam(scip_, "misc/catchctrlc", kFalse), "SCIPsetBoolParam");
    // The heuristics that start Ipopt stay out in a child forked while
    // another thread solved on SCIP's side (scip/nlp_after_fork.h), and on
    // threads beyond those SCIP's expression interpreter can number
    // (scip/nlp_threads.h).
    if (!nlp_heuristics_safe() || !nlp_thread_numbered())
      for (const char* heuristic : {"heuristics/subnlp/freq", "heuristics/nlpdiving/freq", "heuristics/mpec/freq",
                                    "heuristics/multistart/freq", "heuristics/undercover/freq"})
        check(api.SCIPsetIntParam(scip_, heuristic, -1), "SCIPsetIntParam");
  } catch (const Failure&) {
    release();
    throw;
  }
}

ScipSession::~ScipSession() { release(); }

void ScipSession::release() {
  log_stop_ = nullptr;  // the last lines come as the handler is released, SCIP gone
  if (scip_) api.SCIPfree(&scip_);
  if (messages_) api.SCIPmessagehdlrRelease(&messages_);
}

void ScipSession::check(Retcode code, const char* call) {
  if (failed_) {
    failed_ = false;
    throw failure_;
  }
  if (code != kOkay) throw ScipFailure(PMR_ERROR_INTERNAL, cat("SCIP failed in ", call, " (return code ", code, ")"));
}

void ScipSession::include_log() {
  check(api.SCIPmessagehdlrCreate(&messages_, kTrue, nullptr, kFalse, relay_message, relay_message, relay_message,
                                  free_messages, this),
        "SCIPmessagehdlrCreate");
  check(api.SCIPsetMessagehdlr(scip_, messages_), "SCIPsetMessagehdlr");
}

void ScipSession::include_polling() {
  EventHandler* handler = nullptr;
  check(api.SCIPincludeEventhdlrBasic(scip_, &handler, kPolling, "asks the library whether to stop", polling_exec,
                                      this),
        "SCIPincludeEventhdlrBasic");
  check(api.SCIPsetEventhdlrInit(scip_, handler, polling_init), "SCIPsetEventhdlrInit");
  check(api.SCIPsetEventhdlrExit(scip_, handler, polling_exit), "SCIPsetEventhdlrExit");
}

void ScipSession::include_plugins() {
  for (Plugin& include : plugins_) include(*this);
}

void ScipSession::interrupt(solve::StopReason why) {
  if (stop_ == solve::StopReason::None) stop_ = why;
  api.SCIPinterruptSolve(scip_);
}

void ScipSession::keep_failure(const Failure& f) {
  if (!failed_) {
    failed_ = true;
    failure_ = f;
  }
  interrupt(solve::StopReason::Failure);
}

void ScipSession::log_line(const std::string& line) {
  try {
    if (relay_log_) host.message(line);
    if (log_stop_ && log_stop_()) interrupt(host.stop_reason());
  } catch (const Failure& f) {
    keep_failure(f);
  } catch (const std::exception& e) {
    keep_failure(Failure(PMR_ERROR_INTERNAL, cat("Internal error in SCIP's log: ", e.what())));
  }
}

void ScipSession::poll() {
  try {
    host.signal.poll_host();
    if (host.model.stop_requested()) {
      interrupt(solve::StopReason::Terminate);
    } else if (host.signal.fired()) {
      interrupt(solve::StopReason::Signal);
    } else if (iteration_limit_ < 1e100 && counts_iterations(api.SCIPgetStage(scip_)) &&
               static_cast<double>(api.SCIPgetNLPIterations(scip_)) >= iteration_limit_) {
      interrupt(solve::StopReason::IterationLimit);
    } else if (api.SCIPgetStage(scip_) == kStageSolving && api.SCIPgetNTotalNodes(scip_) >= kUnboundedNodes &&
               std::fabs(api.SCIPgetDualbound(scip_)) >= api.SCIPinfinity(scip_)) {
      if (!gave_up_)
        log_line(cat("SCIP's bound is still infinite after ", kUnboundedNodes,
                     " nodes (columns without bounds leave its relaxation unbounded): stopping\n"));
      gave_up_ = true;
      interrupt(solve::StopReason::Objective);
    } else if (watch_stall_ && !stalled_ && api.SCIPgetStage(scip_) == kStageSolving && bound_stalled()) {
      log_line(cat("SCIP's bound did not move over ", kStalledNodes, " nodes: stopping\n"));
      stalled_ = true;
      interrupt(solve::StopReason::Objective);
    } else {
      switch (memory_.check(true)) {
        case solve::MemoryWatch::Verdict::Within: break;
        case solve::MemoryWatch::Verdict::Soft: interrupt(solve::StopReason::MemoryLimit); break;
        case solve::MemoryWatch::Verdict::Hard:
          keep_failure(Failure(PMR_ERROR_OUT_OF_MEMORY, memory_.hard_limit_text()));
          break;
      }
    }
  } catch (const Failure& f) {
    keep_failure(f);
  } catch (const std::exception& e) {
    keep_failure(Failure(PMR_ERROR_INTERNAL, cat("Internal error while SCIP solved: ", e.what())));
  }
}

bool ScipSession::bound_stalled() {
  Longint nodes = api.SCIPgetNTotalNodes(scip_);
  double bound = api.SCIPgetDualbound(scip_);
  if (!(std::fabs(bound) < api.SCIPinfinity(scip_))) return false;
  // A new run (a level, a step of the pool search) counts from its start.
  // With a solution, a move of less than kStallShare of the gap counts as none.
  double primal = api.SCIPgetPrimalbound(scip_);
  double gap = std::fabs(primal) < api.SCIPinfinity(scip_) ? std::fabs(primal - stall_bound_) : 0.0;
  double still = std::max(kStallMove * std::max(1.0, std::fabs(bound)), kStallShare * gap);
  if (nodes < stall_since_ || !(std::fabs(bound - stall_bound_) <= still)) {
    stall_bound_ = bound;
    stall_since_ = nodes;
    return false;
  }
  return nodes - stall_since_ >= kStalledNodes;
}

}  // namespace pelmora::scip
