// SCIP's NLP heuristics on many threads. Ipopt evaluates derivatives
// through SCIP's expression interpreter, whose automatic differentiation
// keeps its state per thread in tables of 64, indexed by a number that
// libscip gives each thread at its first use of them and never takes back:
// a 65th thread would write past those tables (and did, where solves ran on
// ever new threads). The library counts the threads that may hold a number
// and starts those heuristics only on a thread counted already, or while a
// number is left; the others run SCIP without them (scip/session.cpp).
#pragma once

namespace pelmora::scip {

// Whether this thread may start SCIP's NLP heuristics: true when it holds
// one of the interpreter's numbers, or was given one now.
bool nlp_thread_numbered();

}  // namespace pelmora::scip
