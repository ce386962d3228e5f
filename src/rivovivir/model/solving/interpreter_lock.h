// Entering the interpreter from a thread the library calls on: the
// interpreter lock for the time of one call, unless the interpreter is
// exiting.
#pragma once

#include "module/api.h"
#include "module/module_calls.h"

#include <optional>

namespace rv {

// False once the exit hook has run or the interpreter is gone: a thread
// that asks for the lock then may be ended by the interpreter midway.
bool may_enter_interpreter();

// Marks a solve that keeps the interpreter lock on this thread (once the
// interpreter is exiting) while alive: the library's calls back on this
// thread run Python code under the lock it keeps.
class SolveKeepingLock {
 public:
  SolveKeepingLock();
  ~SolveKeepingLock();
  SolveKeepingLock(const SolveKeepingLock&) = delete;
  SolveKeepingLock& operator=(const SolveKeepingLock&) = delete;
};

// The interpreter lock for the time of one call, with a thread state of its
// own when the calling thread has none; also right on a thread that holds
// the lock already. Nothing is taken once the interpreter is exiting (false
// then), except on a thread whose solve keeps the lock: the call is counted
// from before that is checked until the lock is given back, so the exit
// hook waits for a call that got in.
class InterpreterLock {
 public:
  InterpreterLock();
  ~InterpreterLock();
  InterpreterLock(const InterpreterLock&) = delete;
  InterpreterLock& operator=(const InterpreterLock&) = delete;
  explicit operator bool() const { return call_.has_value(); }

 private:
  PyGILState_STATE state_{};
  bool taken_ = false;
  std::optional<ModuleCall> call_;
};

}  // namespace rv
