// The event handler of the user's callback (scip/callbacks.h): the solutions
// SCIP stores, and its progress through presolve, nodes and LPs.
#include "scip/callbacks.h"
#include "scip/library.h"

namespace pelmora::scip {
namespace {

constexpr const char* kName = "pelmora_progress";
constexpr EventType kEvents = kEventSolFound | kEventNodeSolved | kEventPresolveRound | kEventLpEvent;

UserCallbacks& callbacks_of(EventHandler* handler) {
  return *static_cast<UserCallbacks*>(functions().SCIPeventhdlrGetData(handler));
}

Retcode catch_events(Scip* scip, EventHandler* handler) {
  return functions().SCIPcatchEvent(scip, kEvents, handler, nullptr, nullptr);
}

Retcode drop_events(Scip* scip, EventHandler* handler) {
  // -1 says that the filter position is not known, since catch_events keeps none, so SCIP searches
  // for the entry: kEvents, the handler and the null data must match those it was caught with.
  return functions().SCIPdropEvent(scip, kEvents, handler, nullptr, -1);
}

Retcode on_event(Scip*, EventHandler* handler, Event* event, EventData*) {
  UserCallbacks& u = callbacks_of(handler);
  // Without the variable map that attach() gives, no solution can be read, so earlier events pass
  // unreported.
  if (!u.active()) return kOkay;
  const Functions& api = functions();
  return guarded(u.session(), [&] {
    // kEventSolFound is a mask: a new best solution and a poorer one both go to stored(), while
    // node, presolve and LP events only give progress() its chance to report.
    if (api.SCIPeventGetType(event) & kEventSolFound) u.stored(api.SCIPeventGetSol(event));
    else u.progress();
  });
}

}  // namespace

void include_progress(ScipSession& s, UserCallbacks& u) {
  EventHandler* handler = nullptr;
  s.check(s.api.SCIPincludeEventhdlrBasic(s.get(), &handler, kName, "reports SCIP's progress to the user's callback",
                                          on_event, &u),
          "SCIPincludeEventhdlrBasic");
  s.check(s.api.SCIPsetEventhdlrInit(s.get(), handler, catch_events), "SCIPsetEventhdlrInit");
  s.check(s.api.SCIPsetEventhdlrExit(s.get(), handler, drop_events), "SCIPsetEventhdlrExit");
}

}  // namespace pelmora::scip
