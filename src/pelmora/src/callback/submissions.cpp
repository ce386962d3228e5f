/*
 * Checks and stores what callbacks submit until the solve collects it. Each kind has its own
 * lifetime: cuts are handed over once, lazy rows stay for the whole collection, solutions leave
 * one at a time in order of arrival, and stop requests are never withdrawn. One lock guards the
 * containers, while atomics beside them let frequent polls skip it. The model data is held by
 * reference and must outlive the object.
 */
#include "callback/submissions.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "model/terms.h"
#include "solve/evaluate.h"

namespace pelmora::callback {

double UserRow::violation(const double* x) const {
  double activity = 0.0;
  for (size_t k = 0; k < index.size(); ++k) activity += value[k] * x[index[k]];
  // With bounds 1 and 4, an activity of 6 gives max(-5, 2, 0) = 2. An infinite bound yields minus
  // infinity here and drops out.
  return std::max({lower - activity, activity - upper, 0.0});
}

UserRow make_user_row(int len, const int* ind, const double* val, char sense, double rhs, int num_vars) {
  if (len < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative number of terms ", len);
  check_terms(len, ind, val, num_vars, Kind::Var);
  check_sense(sense);
  check_finite(rhs, "right-hand side");
  UserRow row;
  row.index.assign(ind, ind + len);
  row.value.assign(val, val + len);
  int n = len;
  // Cleaning may shorten the row and reports the new length in n, so both arrays are cut to it.
  clean_terms_in_place(&n, row.index.data(), row.value.data());
  row.index.resize(n);
  row.value.resize(n);
  // For a right-hand side of 4, '<' gives [-inf, 4], '>' gives [4, inf], and equality gives [4,
  // 4].
  row.lower = sense == '<' ? -INFINITY : rhs;
  row.upper = sense == '>' ? INFINITY : rhs;
  return row;
}

Submissions::Submissions(const ModelData& d, double feasibility_tol, double integrality_tol, bool lazy_allowed)
    : data_(d), feasibility_tol_(feasibility_tol), integrality_tol_(integrality_tol), lazy_allowed_(lazy_allowed) {}

void Submissions::add_cut(UserRow row) {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  cuts_.push_back(std::move(row));
}

void Submissions::add_lazy(UserRow row) {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  lazy_.push_back(std::move(row));
}

double Submissions::offer_solution(const double* x) {
  int n = data_.vars.size();
  std::vector<double> values(x, x + n);
  bool complete = std::none_of(values.begin(), values.end(), [](double v) { return v >= PMR_UNDEFINED; });
  double objective = PMR_INFINITY;
  if (complete) {
    // A complete but infeasible point is dropped. A partial one is queued unchecked, so
    // PMR_INFINITY alone does not tell the caller which of the two happened.
    if (!solve::is_feasible(data_, values.data(), feasibility_tol_, integrality_tol_)) return PMR_INFINITY;
    objective = solve::objective_value(data_, values.data());
  }
  queue_solution(std::move(values));
  return objective;
}

void Submissions::queue_solution(std::vector<double> x) {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  solutions_.push_back(std::move(x));
  queued_solutions_ = static_cast<int>(solutions_.size());
}

std::vector<UserRow> Submissions::take_cuts() {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  std::vector<UserRow> taken;
  taken.swap(cuts_);
  return taken;
}

std::vector<UserRow> Submissions::lazy_rows(size_t from) const {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  // Rows are only ever appended, so an index stays valid: a reader that has three rows passes 3
  // and gets just the later ones.
  if (from >= lazy_.size()) return {};
  return std::vector<UserRow>(lazy_.begin() + from, lazy_.end());
}

bool Submissions::keeps_lazy_rows(const double* x) const {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  return std::all_of(lazy_.begin(), lazy_.end(), [&](const UserRow& r) { return r.violation(x) <= feasibility_tol_; });
}

bool Submissions::next_solution(std::vector<double>& x) {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  if (solutions_.empty()) return false;
  x = std::move(solutions_.front());
  solutions_.erase(solutions_.begin());
  queued_solutions_ = static_cast<int>(solutions_.size());
  return true;
}

void Submissions::stop_objective(int k) {
  std::lock_guard<ForkRenewedMutex> g(lock_);
  stopped_.push_back(k);
  any_stop_ = true;
}

bool Submissions::any_stopped(const std::vector<int>& objectives) const {
  // Without any stop request this returns before locking. The flag is never cleared, so after the
  // first request each call searches the list.
  if (!any_stop_.load()) return false;
  std::lock_guard<ForkRenewedMutex> g(lock_);
  for (int k : objectives)
    if (std::find(stopped_.begin(), stopped_.end(), k) != stopped_.end()) return true;
  return false;
}

}  // namespace pelmora::callback
