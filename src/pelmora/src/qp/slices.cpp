#include "qp/slices.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "callback/what_codes.h"
#include "qp/basis_file.h"
#include "solve/highs_c.h"
#include "solve/session.h"

namespace pelmora::solve {
namespace {

// The time limit of one slice: a stop waits for at most about that long.
constexpr double kSliceSeconds = 0.2;

bool starts_with(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

}  // namespace

void QpSliceLog::begin_slice(bool continued) {
  state_ = continued ? State::Heading : State::Iterations;
  held_.clear();
}

bool QpSliceLog::pass(std::string_view line) {
  switch (state_) {
    case State::Off:
      return true;
    case State::Heading:
      // The heading of HiGHS's run ends with the header of the QP iteration lines.
      if (line.find("NullspaceDim") != std::string_view::npos) state_ = State::Iterations;
      return false;
    case State::Iterations:
      if (!starts_with(line, "Model status")) return true;
      state_ = State::Summary;
      break;
    case State::Summary:
      break;
  }
  held_.emplace_back(line);
  return false;
}

std::vector<std::string> QpSliceLog::finish() {
  state_ = State::Off;
  std::vector<std::string> lines;
  lines.swap(held_);
  return lines;
}

int Session::run_qp_in_slices() {
  void* h = highs.get();
  double time_limit = INFINITY;
  int iteration_limit = INT_MAX;
  highs.check(Highs_getDoubleOptionValue(h, "time_limit", &time_limit), "Highs_getDoubleOptionValue");
  highs.check(Highs_getIntOptionValue(h, "qp_iteration_limit", &iteration_limit), "Highs_getIntOptionValue");
  double spent = 0.0, slice = kSliceSeconds, qp_iterations = 0.0;
  int status = kHighsModelStatusNotset;
  bool given_start = qp_from_given_start;
  qp_from_given_start = false;
  if (given_start && qp_first_slice > 0.0) slice = qp_first_slice;
  qp_first_slice = 0.0;
  for (int k = 0;; ++k) {
    double left = time_limit - spent;
    bool last = left <= slice;
    highs.set_double("time_limit", last ? std::max(0.0, left) : slice);
    highs.set_int("qp_iteration_limit", static_cast<int>(std::max(0.0, iteration_limit - qp_iterations)));
    highs.set_bool("qp_allow_hot_start", k > 0 || given_start);
    {
      std::lock_guard<ForkRenewedMutex> g(log_lock_);
      slice_log_.begin_slice(k > 0);
    }
    auto begin = std::chrono::steady_clock::now();
    solve_call([](void* instance) { return Highs_run(instance); });
    // The start's basis read from a file (qp/basis_file.h) is the first slice's alone.
    if (k == 0 && given_start) BasisFile::forget(highs);
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    int count = 0;
    Highs_getIntInfoValue(h, "qp_iteration_count", &count);
    qp_iterations += std::max(count, 0);
    add_iteration_counts(h, iterations, barrier_iterations);
    status = Highs_getModelStatus(h);
    if (status != kHighsModelStatusTimeLimit || last || stop_reason() != StopReason::None) break;
    {
      std::lock_guard<ForkRenewedMutex> g(log_lock_);
      slice_log_.drop_held();
    }
    // A slice that ended before HiGHS had its first point, or before its
    // first step from where the slice began (setting out from a point takes
    // HiGHS a while on large QPs), leaves the next one no further: that one
    // gets twice as long.
    int primal = 0;
    Highs_getIntInfoValue(h, "primal_solution_status", &primal);
    if (primal != kHighsSolutionStatusFeasible || count <= 0) slice *= 2.0;
    if (stop_between_slices()) {
      status = kHighsModelStatusInterrupt;
      break;
    }
  }
  std::vector<std::string> summary;
  {
    std::lock_guard<ForkRenewedMutex> g(log_lock_);
    summary = slice_log_.finish();
  }
  for (const std::string& line : summary)
    if (!quiet_highs) log_.take(line);
  log_.flush(true);
  highs.set_double("time_limit", time_limit);
  highs.set_int("qp_iteration_limit", iteration_limit);
  highs.set_bool("qp_allow_hot_start", false);
  return status;
}

bool Session::stop_between_slices() {
  if (log_.on_owner_thread()) {
    signal.poll_host();
    log_.flush();
    if (solution_files) solution_files->write_waiting();
    HighsCallbackDataOut out{};
    periodic(PMR_CB_POLLING, &out);
  }
  // A run that gives way ends without a stop of the solve's (another has the answer).
  std::atomic<bool>* give_way = give_way_.load();
  if (give_way && give_way->load()) return true;
  return should_interrupt(kHighsCallbackSimplexInterrupt, nullptr);
}

}  // namespace pelmora::solve
