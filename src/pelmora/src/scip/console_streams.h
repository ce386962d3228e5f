// SoPlex, SCIP's LP solver, writes some warnings and errors to std::cerr
// itself ("Cannot set feasibility tolerance to small value ..."), past SCIP's
// message handler. Once libscip is loaded, std::cout, std::cerr and std::clog
// write through buffers of the library's: what a thread writes while it
// runs a SCIP session goes to that session's log, a line at a time (and so
// nowhere with OutputFlag 0); what other threads write goes on to the
// streams' own buffers as before.
#pragma once

#include <string>

namespace pelmora::scip {

class ScipSession;

// Puts the buffers in place: called once, as libscip is loaded.
void route_console_streams();

// While it lives, what its thread writes to the standard streams goes to
// `session`'s log; it ends a line left open.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(ScipSession& session);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Text written on this thread: whole lines go to the session's log.
  void take(const char* text, long size);

 private:
  ScipSession& session_;
  std::string open_line_;
  ConsoleCapture* outer_;  // the capture this one stands in for on its thread
};

}  // namespace pelmora::scip
