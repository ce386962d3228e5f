// SCIP's NLP heuristics across fork(). They start Ipopt, whose linear solver
// (MUMPS) runs under a mutex of Ipopt's own that no handler of the library
// can take before a fork: a child forked while another thread solved on
// SCIP's side may find it held for good, and would wait for it forever at
// its own first NLP. Such a child runs SCIP without those heuristics; every
// other process keeps them (without them SCIP closes the gap of a convex
// MIQP far more slowly: its LP points only approach the optimum).
#pragma once

namespace pelmora::scip {

// Counts a SCIP run as under way while it lives.
class RunUnderWay {
 public:
  RunUnderWay();
  ~RunUnderWay();
  RunUnderWay(const RunUnderWay&) = delete;
  RunUnderWay& operator=(const RunUnderWay&) = delete;
};

// Whether this process may start SCIP's NLP heuristics: false in a child
// forked while a SCIP run was under way (and in its own children).
bool nlp_heuristics_safe();

}  // namespace pelmora::scip
