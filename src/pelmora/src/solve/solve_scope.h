// The time during which a model is being solved: changes and other threads
// are refused and Status reads INPROGRESS. Results are committed at the end,
// or dropped.
#pragma once

#include <memory>

#include "model/model.h"

namespace pelmora::solve {

class SolveScope {
 public:
  explicit SolveScope(Model& model) : model_(model) {
    model_.solve_hooks.begin();
    auto running = std::make_unique<Solution>();
    running->status = PMR_INPROGRESS;
    model_.set_solution(std::move(running));
  }
  ~SolveScope() {
    if (!committed_) model_.set_solution(std::move(previous_));
    model_.solve_hooks.end();
  }
  SolveScope(const SolveScope&) = delete;
  SolveScope& operator=(const SolveScope&) = delete;

  // What the model shows if the solve fails (nothing, by default).
  void keep_on_failure(std::unique_ptr<Solution> previous) { previous_ = std::move(previous); }
  void commit(std::unique_ptr<Solution> results) {
    model_.set_solution(std::move(results));
    committed_ = true;
  }

 private:
  Model& model_;
  std::unique_ptr<Solution> previous_;
  bool committed_ = false;
};

}  // namespace pelmora::solve
