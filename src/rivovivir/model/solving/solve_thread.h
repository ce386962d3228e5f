// A solve called on the interpreter's main thread runs on a solving thread.
// The main thread, the only one where the interpreter runs signal handlers,
// waits for it with the lock released and runs the pending handlers now and
// then; a handler that raises stops the solve through the watch's flag.
// Every piece of Python code the solve calls back (a solver callback, a log
// line) is handed to the waiting main thread, which runs it while the
// solving thread waits: a callback sees the caller's thread, its context,
// thread-locals, tracer and profiler. Taking the lock may wait for as long
// as another thread keeps it, but only the main thread waits then: the
// solve goes on until it calls back.
//
// The solving threads take no asynchronous signal, stay for the next solve
// and are at most a few: a solve that begins while all of them are busy
// (inside a callback or a handler of another one) runs on the main thread
// itself.
#pragma once

#include "model/solving/solve_interrupts.h"

#include <pelmora_c.h>

#include <functional>

namespace rv {

// call(), a solve of `model`, on a solving thread adopting `watch`, while
// this (main) thread runs the signal handlers and what the solve calls back.
// Called with the lock held, which is released meanwhile. When no solving
// thread is free, call() runs here with the lock released. In a child forked
// meanwhile (by a handler or a callback; the solving thread does not exist
// there) it raises PelmoraError.
void solve_beside_handlers(PMRmodel* model, InterruptWatch& watch, const std::function<void()>& call);

// Forks of this process so far, as the child counts them.
unsigned forks_so_far();

// Raises PelmoraError for the copy of a solve in a child forked during it:
// the solve goes on in the parent only.
[[noreturn]] void raise_forked_solve();

// On a solving thread: has the main thread, which waits for this thread's
// solve, run task(arg) with the lock held, and returns once it has: true.
// False on any other thread, where nothing runs.
bool relay_to_caller(PMRtask task, void* arg);

}  // namespace rv
