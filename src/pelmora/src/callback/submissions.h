// What user callbacks hand to a running solve: cuts, lazy constraints,
// heuristic solutions, and requests to move on (proceed, stop one objective).
// Callbacks may run on HiGHS's threads, so everything here is locked.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "core/fork_locks.h"
#include "model/store.h"

namespace pelmora::callback {

// A row lower <= sum value[k] x[index[k]] <= upper over the user's variables.
struct UserRow {
  std::vector<int> index;
  std::vector<double> value;
  double lower, upper;
  double violation(const double* x) const;
};

// Checks a row as PMRcbcut/PMRcblazy give it (indices, finite values, sense,
// right-hand side) and merges repeated indices.
UserRow make_user_row(int len, const int* ind, const double* val, char sense, double rhs, int num_vars);

class Submissions {
 public:
  Submissions(const ModelData& d, double feasibility_tol, double integrality_tol, bool lazy_allowed);

  bool lazy_allowed() const { return lazy_allowed_; }
  void add_cut(UserRow row);
  void add_lazy(UserRow row);
  // Queues a solution (PMR_UNDEFINED marks unknown entries) for HiGHS's next
  // user-solution point. Returns its objective when it is complete and
  // feasible, PMR_INFINITY otherwise.
  double offer_solution(const double* x);
  void queue_solution(std::vector<double> x);

  std::vector<UserRow> take_cuts();
  // Lazy rows from index `from` of the collection on (all that were given).
  std::vector<UserRow> lazy_rows(size_t from) const;
  // Whether x (one entry per variable) keeps every lazy row given so far.
  bool keeps_lazy_rows(const double* x) const;
  bool next_solution(std::vector<double>& x);
  bool has_solutions() const { return queued_solutions_.load() > 0; }

  void request_proceed() { proceed_ = true; }
  bool take_proceed() { return proceed_.exchange(false); }
  void stop_objective(int k);
  // Whether one of `objectives` was asked to stop.
  bool any_stopped(const std::vector<int>& objectives) const;

 private:
  const ModelData& data_;
  double feasibility_tol_, integrality_tol_;
  bool lazy_allowed_;
  mutable ForkRenewedMutex lock_;
  std::vector<UserRow> cuts_, lazy_;
  std::vector<std::vector<double>> solutions_;
  std::atomic<int> queued_solutions_{0};
  std::atomic<bool> proceed_{false};
  std::vector<int> stopped_;
  std::atomic<bool> any_stop_{false};
};

}  // namespace pelmora::callback
