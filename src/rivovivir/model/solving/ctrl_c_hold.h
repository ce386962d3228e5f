// Ctrl-C from the moment a solving method is entered. The library takes
// SIGINT during a solve, but the method does work of its own before the
// solve starts (the model brought up to date through a method a subclass
// may override, the callback installed, the solve handed to a solving
// thread, the model compiled for the solver): a hold makes SIGINT the
// library's for the whole call, and a SIGINT that came before the solve
// started stops it as soon as it starts (PMRsetsignal, called inside the
// hold, counts from its beginning), so the method still returns normally.
#pragma once

#include <pelmora_c.h>

namespace rv {

// For one solving call, on the thread that makes it; holds nest.
class CtrlCHold {
 public:
  CtrlCHold() { PMRbeginsignalwatch(); }
  ~CtrlCHold() { PMRendsignalwatch(); }
  CtrlCHold(const CtrlCHold&) = delete;
  CtrlCHold& operator=(const CtrlCHold&) = delete;
};

}  // namespace rv
