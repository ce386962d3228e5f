// HiGHS's QP solver (its active-set method) calls none of HiGHS's interrupt
// callbacks: only its time and iteration limits end a run. So that
// terminate, Ctrl-C, the user's POLLING callback and the other stops are
// heeded within a fraction of a second, a QP run goes in slices of
// kSliceSeconds (the time limit of each), each after the first started
// from where the one before stopped (HiGHS's QP hot start from its point and
// active set), the first too where the run was given a start
// (Session::qp_from_given_start); between slices the session asks whether
// to stop. The run's
// own time and iteration limits hold for the slices together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora::solve {

// The slices' share of HiGHS's log: the first slice's lines as they come;
// of a later one, only its iteration lines (not the heading of each run);
// of every slice, the closing summary only once the run is over.
class QpSliceLog {
 public:
  // Before each slice; `continued`: a slice after the first.
  void begin_slice(bool continued);
  // Whether a line goes through now (otherwise it is dropped or held).
  bool pass(std::string_view line);
  // After the slices: the summary lines of the last one, to deliver.
  std::vector<std::string> finish();
  // Held lines of a slice that was not the last are dropped.
  void drop_held() { held_.clear(); }
  bool active() const { return state_ != State::Off; }

 private:
  enum class State { Off, Heading, Iterations, Summary };
  State state_ = State::Off;
  std::vector<std::string> held_;
};

}  // namespace pelmora::solve
