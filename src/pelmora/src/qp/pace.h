// Whether a QP solver's run stalls: the pace at which its residuals fell
// over the later half of its run so far, kept up, would reach its tolerance
// only long after the time it has run; or, where the run tells no
// residuals (ProxQP's sparse back end before its end), each of its
// iterations takes over kSlowIteration seconds (of its own work, as all its
// seconds here). A run that another solver follows hands over then
// (qp/choice.h): ProxQP took 173,567 iterations and 44 s on a dense QP that
// PIQP solves in 0.015 s, and 100 s for 18 iterations (each factor update
// of its active set) on a box QP of 2,500 columns that PIQP solves in 4 s.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelmora::solve {

class RunPace {
 public:
  // A run is judged once it has run kJudgedAfter seconds, and stalls where
  // its end is foreseen more than kStallFactor times its seconds so far away.
  static constexpr double kJudgedAfter = 0.5, kStallFactor = 3.0, kSlowIteration = 2.0;

  // `slow_iteration`: where PIQP handed over for its long factorisations,
  // an iteration may take as long as one of them (and kSlowIteration).
  explicit RunPace(double slow_iteration = 0.0) : slow_iteration_(std::max(kSlowIteration, slow_iteration)) {}

  // After each slice or iteration: the seconds of the run's own work so far
  // (processor time: the clock's would count the waits for a processor on
  // a machine shared with other work), its iterations so far and its
  // largest residual (of the rows and of the Lagrangian's gradient; 0 where
  // not told), to be brought below `tolerance`. Whether the run stalls.
  bool stalls(double seconds, double iterations, double residual, double tolerance) {
    if (!(residual > 0.0)) return seconds >= kJudgedAfter && seconds > slow_iteration_ * iterations;
    if (!std::isfinite(residual)) residual = INFINITY;
    best_ = marks_.empty() ? residual : std::min(best_, residual);
    marks_.push_back({seconds, best_});
    if (seconds < kJudgedAfter || best_ <= tolerance) return false;
    // The best residual at the start of the later half of the run: at the
    // last mark before it (slices may be long), else at the first.
    auto from = std::upper_bound(marks_.begin(), marks_.end(), 0.5 * seconds,
                                 [](double t, const Mark& m) { return t < m.seconds; });
    if (from != marks_.begin()) --from;
    double span = seconds - from->seconds;
    if (span <= 0.0) return false;            // too few marks to tell a pace
    if (!(from->residual > best_)) return true;  // no progress over that half
    double rate = std::log(from->residual / best_) / span;  // of the residual's log, per second
    return std::log(best_ / tolerance) / rate > kStallFactor * seconds;
  }

 private:
  struct Mark {
    double seconds, residual;
  };
  std::vector<Mark> marks_;
  double best_ = INFINITY;
  double slow_iteration_;
};

}  // namespace pelmora::solve
