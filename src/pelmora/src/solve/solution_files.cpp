/*
 * Passes incumbents through a locked queue to the solving thread, which writes them; the first
 * failed write ends both queuing and writing and is kept for report_failure() to throw.
 */
#include "solve/solution_files.h"

#include "files/file_io.h"

namespace pelmora::solve {

void SolutionFiles::found(const std::vector<double>& x, double objective) {
  if (!active()) return;
  std::lock_guard<ForkRenewedMutex> g(lock_);
  if (!failure_) waiting_.push_back({x, objective});
}

void SolutionFiles::write_waiting() {
  if (!active()) return;
  std::deque<Point> points;
  {
    std::lock_guard<ForkRenewedMutex> g(lock_);
    // Taking the whole queue at once frees the lock before any file output, so found() need not
    // wait for it.
    points.swap(waiting_);
  }
  for (const Point& p : points) {
    if (failure_) return;
    try {
      files::write_solution_point(model_, cat(stem_, "_", written_, ".sol"), p.x, p.objective);
      // Advances only after a successful write: after "_0.sol" it becomes 1, which names the next
      // file.
      ++written_;
    } catch (const Failure& f) {
      std::lock_guard<ForkRenewedMutex> g(lock_);
      failure_ = std::make_unique<Failure>(f.code(), cat("SolFiles: ", f.message()));
      waiting_.clear();
    }
  }
}

void SolutionFiles::report_failure() const {
  if (failure_) throw *failure_;
}

}  // namespace pelmora::solve
