// Every solve the module runs goes to a solving thread, while the thread
// that called it waits and runs every piece of Python code the solve calls
// back (a solver callback, a log line): a callback sees the caller's
// thread, its context, thread-locals, tracer and profiler. The main thread,
// the only one where the interpreter runs signal handlers, also runs the
// pending handlers now and then while it waits; a handler that raises stops
// the solve through the watch's flag. Taking the lock may wait for as long
// as another thread keeps it, but only the waiting thread waits then: the
// solve goes on until it calls back.
//
// No Python thread ever runs the solver itself. A child forked by Python
// code during a solve (in a callback, a log line or a handler) has only the
// thread that forked: its copy of the solve, whose thread and solver
// threads it lacks, is over there, and the caller's code runs on.
//
// The solving threads take no asynchronous signal and stay for the next
// solve (a few at most stay idle); there are as many as solves run at once,
// nested ones included.
#pragma once

#include "model/solving/solve_interrupts.h"

#include <pelmora_c.h>

#include <functional>

namespace rv {

// call(), a solve of `model`, on a solving thread adopting `watch` (which
// may be null), while this thread runs what the solve calls back. Called
// with the lock held; the lock is released meanwhile unless `keep_lock` (a
// solve once the interpreter is exiting), and taken only to run Python code.
// When no solving thread can be started, call() runs here. False in a child
// forked meanwhile, where the solve is abandoned.
bool solve_on_solving_thread(PMRmodel* model, InterruptWatch* watch, bool keep_lock,
                             const std::function<void()>& call);

// Forks of this process so far, as the child counts them.
unsigned forks_so_far();

// Raises PelmoraError for the copy of a solve in a child forked during it:
// the solve goes on in the parent only.
[[noreturn]] void raise_forked_solve();

// On a solving thread: has the thread that waits for this thread's solve
// run task(arg) with the lock held, and returns once it has: true. False on
// any other thread, where nothing runs.
bool relay_to_caller(PMRtask task, void* arg);

}  // namespace rv
