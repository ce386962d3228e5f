// A solve called on the interpreter's main thread runs on a thread of its
// own. The main thread, the only one where the interpreter runs signal
// handlers, waits for it with the lock released and now and then takes the
// lock to run the pending handlers; a handler that raises stops the solve
// through the watch's flag. Taking the lock may wait for as long as another
// thread keeps it, but only the main thread waits then: the solve goes on.
#pragma once

#include "model/solving/solve_interrupts.h"

#include <functional>

namespace rv {

// call() on a thread of its own, adopting `watch`, while this (main)
// thread runs the signal handlers. Called with the lock held, which is
// released meanwhile. When no thread can be started, call() runs here with
// the lock released. In a child forked by a handler meanwhile (where the
// solving thread does not exist) it raises PelmoraError.
void solve_beside_handlers(InterruptWatch& watch, const std::function<void()>& call);

}  // namespace rv
