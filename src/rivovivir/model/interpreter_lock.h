// Entering the interpreter from a thread the library calls on: the
// interpreter lock for the time of one call, and whether the interpreter
// may still be entered at all.
#pragma once

#include "module/api.h"

namespace rv {

// False once the exit hook has run or the interpreter is gone: a thread
// that asks for the lock then may be ended by the interpreter midway.
bool may_enter_interpreter();

// The interpreter lock for the time of one call, with a thread state of its
// own when the calling thread has none; also right on a thread that holds
// the lock already.
class InterpreterLock {
 public:
  InterpreterLock() : state_(PyGILState_Ensure()) {}
  ~InterpreterLock() { PyGILState_Release(state_); }
  InterpreterLock(const InterpreterLock&) = delete;
  InterpreterLock& operator=(const InterpreterLock&) = delete;

 private:
  PyGILState_STATE state_;
};

}  // namespace rv
