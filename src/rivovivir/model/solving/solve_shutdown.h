// Solves that run with the interpreter lock released, and the shutdown of
// the interpreter while some of them are still running on other threads.
//
// Once the exit hook has run, the interpreter may end any thread that asks
// for its lock: the trampolines then no longer take it, and solves keep the
// lock for their whole length (their callbacks run on the thread that keeps
// it). Solves that were running already are
// asked to stop, and the exit hook waits until every one of them, and every
// other module call, is back in the interpreter before it frees anything.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

#include <functional>
#include <string>

namespace rv {

// True once the exit hook (or an explicit call of it) has run.
bool interpreter_exiting();

// Marks the interpreter as exiting (without waiting for anything).
void mark_interpreter_exiting();

// What a solve call gave: the library's result and, for a failure, its
// text, read on the thread that made the call (the library keeps a failure's
// text for the thread that failed).
struct SolveResult {
  int rc = 0;
  std::string message;
  bool forked = false;  // in a child forked during the solve, which it lacks
};

// call(), a solve of `model`, on a solving thread while this thread runs
// what it calls back (solve_thread.h), with the interpreter lock released
// meanwhile, counted among the running solves until the lock is taken back;
// with the lock kept once the interpreter is exiting.
SolveResult solve_unlocked(PMRmodel* model, const std::function<int()>& call);

// Raises PelmoraError in a child forked during the solve (lock held).
void raise_if_forked(const SolveResult& result);

// Raises PelmoraError for a failed solve call (lock held): with `owner`
// (the model) as its owner, or with the text in its place when null; its
// message is the failure's text either way.
[[noreturn]] void raise_solve_failure(const SolveResult& result, PyObject* owner);

// Marks the interpreter as exiting, closes the module to the other threads,
// asks every running solve to stop and returns, with the lock released
// meanwhile, once every other thread's module call (a solve included) has
// returned.
void stop_running_solves();

}  // namespace rv
