// Calls into the module's code, counted so that the exit hook can wait for
// them.
//
// Once the interpreter finalises, a thread that asks for the interpreter
// lock is ended by the C library, and ending it unwinds its stack: the
// destructors of the module's frames on it then release references without
// the lock while the main thread tears the interpreter down. So no other
// thread may be inside module code by then. The exit hook closes the module
// to the other threads (the next outermost call of such a thread parks it
// for good, without the lock, as if the interpreter had ended it) and waits
// until the calls under way have returned.
#pragma once

#include <cxxabi.h>

namespace rv {

namespace module_calls {
// Read and changed with the interpreter lock held. The depth is this
// thread's count of nested calls, in static TLS: every call reads it.
extern __thread int depth __attribute__((tls_model("initial-exec")));
extern int threads_inside;  // threads with a call under way
extern bool closed;
// A thread's first call once the module is closed: returns on the closing
// thread only.
void admit_after_close();
// Sleeps until the process ends, without the lock.
[[noreturn]] void park_for_good();
}  // namespace module_calls

// Counts the calling thread, which holds the interpreter lock, as inside
// module code for the object's lifetime. Once the module is closed, the
// outermost call of any thread but the closing one never returns: the
// thread gives up the lock and sleeps until the process ends.
class ModuleCall {
 public:
  ModuleCall() {
    using namespace module_calls;
    if (depth == 0) {
      if (closed) admit_after_close();
      ++threads_inside;
    }
    ++depth;
  }
  ~ModuleCall() {
    using namespace module_calls;
    if (--depth == 0) --threads_inside;
  }
  ModuleCall(const ModuleCall&) = delete;
  ModuleCall& operator=(const ModuleCall&) = delete;
};

// Marks the calling thread, which holds the interpreter lock, as outside
// module code for the object's lifetime, inside a call it makes: for the
// user's Python code (a callback, a log handler), which may never return
// and which the exit hook therefore does not wait for. Back in module code
// once the module is closed, the thread gives up the lock and sleeps until
// the process ends, as at a first call.
class UserCode {
 public:
  UserCode() : depth_(module_calls::depth) {
    using namespace module_calls;
    if (depth_ > 0) --threads_inside;
    depth = 0;
  }
  ~UserCode() {
    using namespace module_calls;
    if (depth_ > 0) {
      if (closed) admit_after_close();
      ++threads_inside;
    }
    depth = depth_;
  }
  UserCode(const UserCode&) = delete;
  UserCode& operator=(const UserCode&) = delete;

 private:
  int depth_;
};

// call(), a call of the user's Python code (lock held), as UserCode. When
// the interpreter, finalising, ends the thread meanwhile (as it ends every
// thread that then asks for its lock), the thread sleeps until the process
// ends rather than unwind the module's frames, which hold references.
template <class Call>
auto call_user_code(Call&& call) -> decltype(call()) {
  UserCode away;
  try {
    return call();
  } catch (abi::__forced_unwind&) {
    module_calls::park_for_good();
  }
}

// Counts a library thread on its way to the interpreter lock (without it),
// from before it looks at whether the interpreter is exiting until it has
// either given up or counted its call with the lock held.
class ModuleArrival {
 public:
  ModuleArrival();
  ~ModuleArrival();
  ModuleArrival(const ModuleArrival&) = delete;
  ModuleArrival& operator=(const ModuleArrival&) = delete;
};

// Closes the module to every thread but the calling one. Lock held.
void close_module_calls();

// Whether another thread is inside module code or on its way in. Lock held.
bool other_module_calls();

}  // namespace rv
