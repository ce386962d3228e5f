// SolFiles: each new incumbent of a MIP solve written as a solution file
// "<stem>_<n>.sol", n counting from 0 in the order found. HiGHS may report a
// solution on one of its worker threads: solutions wait in a queue, and only
// the thread that runs the solve writes them (at its next callback, or when
// the run ends). A file that cannot be written stops the writing of further
// ones; the failure is reported once the solve's results are stored.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fork_locks.h"
#include "model/model.h"

namespace pelmora::solve {

class SolutionFiles {
 public:
  // An empty stem writes nothing.
  SolutionFiles(const Model& model, std::string stem) : model_(model), stem_(std::move(stem)) {}

  bool active() const { return !stem_.empty(); }
  // A new incumbent (any thread) and its objective value.
  void found(const std::vector<double>& x, double objective);
  // Writes what waits; on the solving thread only.
  void write_waiting();
  // Throws the first write failure, if there was one.
  void report_failure() const;

 private:
  struct Point {
    std::vector<double> x;
    double objective;
  };
  const Model& model_;
  std::string stem_;
  ForkRenewedMutex lock_;
  std::deque<Point> waiting_;
  int written_ = 0;
  std::unique_ptr<Failure> failure_;
};

}  // namespace pelmora::solve
